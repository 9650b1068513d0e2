// How kelvaron presents its notices on the platform it is built for: a
// message box on Windows (notice_box_win32.cc), the stderr line elsewhere
// (notice_line_posix.cc). main() hands it the run's notices, and installs it
// for a notice that comes from a backend's own thread.
#ifndef KELVARON_RUN_RUN_NOTICE_H_
#define KELVARON_RUN_RUN_NOTICE_H_

#include "notice/notice_reporter.h"

void ShowRunNotice(const char* text);

// Shows each notice of the run with ShowRunNotice.
class RunNotices final : public NoticeReporter {
 public:
  void Notice(const char* text) override { ShowRunNotice(text); }
};

#endif  // KELVARON_RUN_RUN_NOTICE_H_
