// A mixer line's name between double quotes, so that leading and trailing
// blanks show; a quote, a backslash and control characters are escaped
// (\", \\, \t, \r, \n, \xNN).
#ifndef KELVARON_CTL_QUOTED_NAME_H_
#define KELVARON_CTL_QUOTED_NAME_H_

#include <cstdint>
#include <string>

std::string Quoted(const std::string& name);

// A level as the desktop's slider shows it, "150 %": MAX_LEVEL is 100 %.
std::string Percent(std::uint32_t level);

#endif  // KELVARON_CTL_QUOTED_NAME_H_
