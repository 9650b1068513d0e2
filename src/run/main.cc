#include <cstdio>
#include <cstring>

#include "mixer/mixer_policies.h"
#include "mixer/platform_mixer.h"
#include "notice/desktop_notice.h"
#include "notice/show_error.h"
#include "run/plain_notices.h"
#include "run/run_notice.h"
#include "run/run_sequence.h"
#include "run/run_usage.h"

namespace {

SettingsTable& Table() {
  static SettingsTable* const table = new SettingsTable();  // large, zero
  return *table;
}

// The run's notices, in plain words too. Never destroyed: a backend's
// thread may still be presenting one while main() returns.
PlainNotices* plain = nullptr;
RunNotices* notices = nullptr;

// A notice from a backend's own thread tells of a wait that ran out, and the
// run ends with it: the run's notices are shown together at once.
void ShowLastRunNotice(const char* text) {
  notices->Unanswered(text);
  notices->ShowTogether();
}

// The run's notices together on the desktop: their plain words, and the
// command that tells more.
void ShowRunSummary(const std::vector<std::string>& explained) {
  ShowDesktopText(plain->Body(explained));
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* answer = UsageAnswer(argc, argv)) {
    std::fputs(answer, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  plain = new PlainNotices(SettingsPath(argc, argv), Table());
  notices = new RunNotices(*plain);
  SetNoticePresenter(ShowLastRunNotice);
  SetNoticeSummaryPresenter(ShowRunSummary);
  InstallMixerPolicies(UnansweredWaits::kEndTheRun);
  const int status =
      RunSequence(argc, argv, Table(), PlatformMixer(), *notices, plain, plain);
  notices->ShowTogether();
  return status;
}
