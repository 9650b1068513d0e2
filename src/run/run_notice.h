// How kelvaron presents its notices on the platform it is built for: a
// message box on Windows (notice_box_win32.cc), the stderr line elsewhere
// (notice_line_posix.cc). main() installs it.
#ifndef KELVARON_RUN_RUN_NOTICE_H_
#define KELVARON_RUN_RUN_NOTICE_H_

void ShowRunNotice(const char* text);

#endif  // KELVARON_RUN_RUN_NOTICE_H_
