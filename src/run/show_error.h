// The one way a failure is told to the user: a notice with a fixed text under
// the caption "Kelvaron". It returns once the notice has been acknowledged
// (a message box on Windows) or delivered (a line on stderr elsewhere).
// show_error_win32.cc and show_error_posix.cc define it; the tests link a
// recorder instead.
#ifndef KELVARON_RUN_SHOW_ERROR_H_
#define KELVARON_RUN_SHOW_ERROR_H_

constexpr const char* NOTICE_CAPTION = "Kelvaron";

void ShowError(const char* text);

#endif  // KELVARON_RUN_SHOW_ERROR_H_
