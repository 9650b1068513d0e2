// The number of columns a terminal takes to show a UTF-8 text: an East
// Asian wide character takes two, a combining mark none. Each platform
// asks its own character tables: display_width_posix.cc the C library's
// wcwidth, display_width_win32.cc the system's character types.
#ifndef KELVARON_CTL_DISPLAY_WIDTH_H_
#define KELVARON_CTL_DISPLAY_WIDTH_H_

#include <cstddef>
#include <string>

// A byte that is not part of a UTF-8 character takes one column, as the
// replacement character a terminal shows for it.
std::size_t DisplayWidth(const std::string& text);

#endif  // KELVARON_CTL_DISPLAY_WIDTH_H_
