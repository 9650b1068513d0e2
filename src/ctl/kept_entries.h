// What a save over an existing settings file keeps of it: the entries of
// devices and programs that are not present now. The file was written for
// them too (a dock not plugged in, a call program not playing), and a save
// that dropped them would lose what the user wrote.
#ifndef KELVARON_CTL_KEPT_ENTRIES_H_
#define KELVARON_CTL_KEPT_ENTRIES_H_

#include <string>
#include <vector>

#include "ctl/device_state.h"
#include "settings/settings_table.h"

struct KeptEntries {
  // The saved text, each section followed by the entries it keeps.
  std::string text;
  // The names kept, and, told apart, those that could not be: one message
  // each.
  std::vector<std::string> kept;
  std::vector<std::string> lost;
};

// `saved` as SaveSettings wrote it for `state`, with the entries of `old`
// whose names no line of their destination has now added at the end of
// their sections, in the order of the old file, as many as a section holds.
// What an entry names is MeaningOf's answer (settings/entry_meaning.h). An
// old entry that sends a program present now to a device not present makes
// the program's saved entries send it there, wherever it plays now.
KeptEntries KeepAbsentEntries(const std::string& saved,
                              const SettingsTable& old,
                              const DeviceState& state);

// `saved` as SaveSettings wrote it for `state`, with "H" added to each
// entry that sets a line which a held entry of `old` sets in the same
// section (by MeaningOf, so "Player" and "Player > Headset" set the same
// program): a save over a file keeps what the file holds, and holds nothing
// more.
std::string KeepHeldMarks(const std::string& saved, const SettingsTable& old,
                          const DeviceState& state);

#endif  // KELVARON_CTL_KEPT_ENTRIES_H_
