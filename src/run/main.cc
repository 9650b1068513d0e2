#include "mixer/mixer_policies.h"
#include "mixer/platform_mixer.h"
#include "notice/desktop_notice.h"
#include "notice/show_error.h"
#include "run/run_notice.h"
#include "run/run_sequence.h"

namespace {

// The run's notices. Never destroyed: a backend's thread may still be
// presenting one while main() returns.
RunNotices& Notices() {
  static RunNotices* const notices = new RunNotices;
  return *notices;
}

// A notice from a backend's own thread tells of a wait that ran out, and the
// run ends with it: the run's notices are shown together at once.
void ShowLastRunNotice(const char* text) {
  Notices().Notice(text);
  Notices().ShowTogether();
}

}  // namespace

int main(int argc, char** argv) {
  SetNoticePresenter(ShowLastRunNotice);
  SetNoticeSummaryPresenter(ShowDesktopNotice);
  InstallMixerPolicies(UnansweredWaits::kEndTheRun);
  static SettingsTable table;  // large, and zero at start
  const int status = RunSequence(argc, argv, table, PlatformMixer(), Notices());
  Notices().ShowTogether();
  return status;
}
