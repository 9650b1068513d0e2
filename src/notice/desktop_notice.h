// The notices of one run, or of one apply of the file under watch, as
// one notification on the user's desktop, so that a failure at logon reaches
// a person and not only a log. On Linux it goes to the desktop's
// notification service over the session bus (desktop_notice_sdbus.cc);
// where there is no such service, or the program was built without the bus
// library (desktop_notice_none.cc), nothing is shown, and the notices'
// own lines remain.
#ifndef KELVARON_NOTICE_DESKTOP_NOTICE_H_
#define KELVARON_NOTICE_DESKTOP_NOTICE_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// How long showing the notification may hold up a program, however the
// session bus or the service answers (or does not).
constexpr std::chrono::seconds DESKTOP_NOTICE_BOUND{1};

// A body lists at most this many notices, one a line; beyond that it lists
// one fewer, and then how many more there are.
constexpr std::size_t DESKTOP_NOTICE_LINES = 5;

// The notification's text: the notices, oldest first, one a line, the first
// few and "and N more" when they do not all fit.
std::string DesktopNoticeBody(const std::vector<std::string>& notices);

// Shows `notices` (at least one) as one critical notification with the
// caption "Kelvaron", its body DesktopNoticeBody's. A NoticeSummaryPresenter
// (notice/show_error.h).
void ShowDesktopNotice(const std::vector<std::string>& notices);

// Shows `body` as one critical notification with the caption "Kelvaron";
// the same body again replaces the one shown last instead of piling up
// beside it. Returns within DESKTOP_NOTICE_BOUND, whether shown or not;
// tells nothing of a failure (the notices have been told already).
void ShowDesktopText(const std::string& body);

#endif  // KELVARON_NOTICE_DESKTOP_NOTICE_H_
