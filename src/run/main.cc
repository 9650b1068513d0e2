#include "mixer/mixer_policies.h"
#include "mixer/platform_mixer.h"
#include "notice/show_error.h"
#include "run/run_notice.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  SetNoticePresenter(ShowRunNotice);
  InstallMixerPolicies(ExpiredWaits::kEndTheRun);
  static SettingsTable table;  // large, and zero at start
  RunNotices notices;
  return RunSequence(argc, argv, table, PlatformMixer(), notices);
}
