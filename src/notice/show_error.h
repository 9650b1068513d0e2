// The one way a failure is told to the user: a notice with a fixed text under
// the caption "Kelvaron". Each program chooses at start-up how its notices
// are presented (a message box, a line on stderr, a recorder in the tests);
// until it does, a notice is the line "Kelvaron: <text>" on stderr.
// ShowError returns once the notice has been acknowledged or delivered.
#ifndef KELVARON_NOTICE_SHOW_ERROR_H_
#define KELVARON_NOTICE_SHOW_ERROR_H_

constexpr const char* NOTICE_CAPTION = "Kelvaron";

void ShowError(const char* text);

// How a notice reaches the user.
using NoticePresenter = void (*)(const char* text);

// Makes `presenter` show every later notice; returns the one it replaces.
NoticePresenter SetNoticePresenter(NoticePresenter presenter);

// The line "Kelvaron: <text>" on stderr, flushed.
void PrintNoticeLine(const char* text);

#endif  // KELVARON_NOTICE_SHOW_ERROR_H_
