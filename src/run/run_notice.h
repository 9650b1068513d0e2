// How kelvaron presents its notices on the platform it is built for: a
// message box on Windows (run_notice_win32.cc), the stderr line elsewhere
// (run_notice_posix.cc). main() hands it the run's notices, and installs it
// for a notice that comes from a backend's own thread. Once the run has
// ended, its notices are shown together as well (the summary presenter
// main() installs: a desktop notification).
#ifndef KELVARON_RUN_RUN_NOTICE_H_
#define KELVARON_RUN_RUN_NOTICE_H_

#include <atomic>
#include <string>
#include <vector>

#include "notice/notice_reporter.h"

void ShowRunNotice(const char* text);

// Shows each notice of the run with ShowRunNotice as it comes, and keeps it
// for ShowTogether. Safe on any thread.
class RunNotices final : public NoticeReporter {
 public:
  void Notice(const char* text) override;

  // Shows the notices kept with ShowNoticeSummary, the first time it is
  // called; later calls, and notices kept after it, show nothing more (a
  // run's summary is held to one bound).
  void ShowTogether();

 private:
  // Held while kept_ or shown_ is used. A flag, not a mutex: the Windows
  // toolchain's C++ library may have no std::mutex, and what it guards takes
  // a few instructions.
  std::atomic_flag busy_;
  std::vector<std::string> kept_;
  bool shown_ = false;
};

#endif  // KELVARON_RUN_RUN_NOTICE_H_
