// A failure is told to the user as a notice with a fixed text under the
// caption "Kelvaron". The loader and the walk hand their notices to the
// NoticeReporter their caller passes in (notice/notice_reporter.h); ShowError
// is for the one place with no caller to report to: a backend's bounded wait
// that runs out on its own thread. Each program chooses at start-up how such
// a notice is presented; until it does, it is the line "Kelvaron: <text>" on
// stderr. ShowError returns once the notice has been acknowledged or
// delivered.
#ifndef KELVARON_NOTICE_SHOW_ERROR_H_
#define KELVARON_NOTICE_SHOW_ERROR_H_

#include <string>
#include <vector>

constexpr const char* NOTICE_CAPTION = "Kelvaron";

void ShowError(const char* text);

// How a notice reaches the user.
using NoticePresenter = void (*)(const char* text);

// Makes `presenter` show every later notice, on any thread; returns the one
// it replaces. Each program's main() installs its own.
NoticePresenter SetNoticePresenter(NoticePresenter presenter);

// The line "Kelvaron: <text>" on stderr, flushed.
void PrintNoticeLine(const char* text);

// How the notices of one run, or of one apply of the file under watch,
// are shown together once it has ended, besides each on its own as it came:
// a desktop notification, for the programs that install it.
using NoticeSummaryPresenter =
    void (*)(const std::vector<std::string>& notices);

// Makes `presenter` (null: none, the default) show every later summary;
// returns the one it replaces. Each program's main() installs its own.
NoticeSummaryPresenter SetNoticeSummaryPresenter(
    NoticeSummaryPresenter presenter);

// Shows `notices` (oldest first) together with the presenter installed;
// nothing when there are none or no presenter.
void ShowNoticeSummary(const std::vector<std::string>& notices);

#endif  // KELVARON_NOTICE_SHOW_ERROR_H_
