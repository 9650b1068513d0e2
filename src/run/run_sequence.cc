#include "run/run_sequence.h"

#include "mixer/apply_settings.h"
#include "settings/load_settings.h"

const char* SettingsPath(int argc, const char* const* argv) {
  // The path is used as given, however long.
  return argc == 2 ? argv[1] : DEFAULT_SETTINGS_FILE;
}

int RunSequence(int argc, const char* const* argv, SettingsTable& table,
                MixerApi& mixer, NoticeReporter& notices, LoadObserver* load,
                WalkObserver* walk) {
  // A failed load has been told already; what it did read is still applied.
  LoadSettings(SettingsPath(argc, argv), table, notices, load);
  return ApplySettings(mixer, table, notices, walk) == WalkResult::kFatal ? 1 : 0;
}
