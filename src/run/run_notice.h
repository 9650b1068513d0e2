// How kelvaron presents its notices on the platform it is built for: the
// fixed text in a message box on Windows (run_notice_win32.cc), the stderr
// line elsewhere (run_notice_posix.cc), and beside it the notice in plain
// words in the system's log (the event log; the journal). main() hands it
// the run's notices, and installs it for a notice that comes from a
// backend's own thread. Once the run has ended, its notices are shown
// together as well (the summary presenter main() installs: a desktop
// notification).
#ifndef KELVARON_RUN_RUN_NOTICE_H_
#define KELVARON_RUN_RUN_NOTICE_H_

#include <string>
#include <vector>

#include "notice/notice_reporter.h"

// run/plain_notices.h; not included, so that the platform files, which
// include the system's headers, need none of the mixer seam's.
class PlainNotices;

// `text` as the run shows it, `log_text` (its plain words) for the log.
void ShowRunNotice(const char* text, const std::string& log_text);

// Holds the run's kept notices from other threads for as long as it lives:
// a std::mutex on POSIX, a slim reader/writer lock on Windows (whose
// toolchain's C++ library has no std::mutex). A thread that finds them held
// sleeps until they are let go.
class RunNoticesHold {
 public:
  RunNoticesHold();
  ~RunNoticesHold();
  RunNoticesHold(const RunNoticesHold&) = delete;
  RunNoticesHold& operator=(const RunNoticesHold&) = delete;
};

// Shows each notice of the run with ShowRunNotice as it comes, and keeps
// its plain words (`plain`'s) for ShowTogether. Safe on any thread.
class RunNotices final : public NoticeReporter {
 public:
  explicit RunNotices(const PlainNotices& plain) : plain_(plain) {}

  // A notice of the loader or the walk, on the run's own thread.
  void Notice(const char* text) override;
  // The notice of a wait for the sound server that ran out, on any thread.
  void Unanswered(const char* text);

  // Shows the plain words kept with ShowNoticeSummary, the first time it is
  // called; later calls, and notices kept after it, show nothing more (a
  // run's summary is held to one bound).
  void ShowTogether();

 private:
  void Keep(const char* text, const std::string& explained);

  const PlainNotices& plain_;
  // Used under a RunNoticesHold.
  std::vector<std::string> kept_;
  bool shown_ = false;
};

#endif  // KELVARON_RUN_RUN_NOTICE_H_
