// The order of a run: choose the settings path, load the settings, apply
// them to the mixer.
#ifndef KELVARON_RUN_RUN_SEQUENCE_H_
#define KELVARON_RUN_RUN_SEQUENCE_H_

#include "mixer/apply_settings.h"
#include "mixer/mixer_api.h"
#include "notice/notice_reporter.h"
#include "settings/load_settings.h"
#include "settings/settings_table.h"

// The settings path for the command line: its one argument, or the default
// file when there are none or more than one.
const char* SettingsPath(int argc, const char* const* argv);

// Loads the settings into `table` (which must start empty) and applies them
// to `mixer`, whatever the loading gave; every notice goes to `notices`,
// and the loader and the walk tell `load` and `walk` (where given) what
// they read and apply. Returns the exit status: 1 when the walk met a fatal
// mixer failure, else 0.
int RunSequence(int argc, const char* const* argv, SettingsTable& table,
                MixerApi& mixer, NoticeReporter& notices,
                LoadObserver* load = nullptr, WalkObserver* walk = nullptr);

#endif  // KELVARON_RUN_RUN_SEQUENCE_H_
