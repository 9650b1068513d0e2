// A table cut down to the entries of one section that name one line: what
// applies to a single device, to be run through the same walk as a whole
// file.
#ifndef KELVARON_SETTINGS_ENTRIES_NAMING_H_
#define KELVARON_SETTINGS_ENTRIES_NAMING_H_

#include <functional>

#include "settings/settings_table.h"

// Fills `out` (which must start empty) with the entries of section
// `section` of `table` whose name is `name`, in file order, in the same
// section; every other section stays empty. Returns how many were taken
// (none for a section past the table).
int EntriesNaming(const SettingsTable& table, int section, const char* name,
                  SettingsTable& out);

// The same, for the entries whose name `names` takes.
int EntriesNaming(const SettingsTable& table, int section,
                  const std::function<bool(const char*)>& names,
                  SettingsTable& out);

#endif  // KELVARON_SETTINGS_ENTRIES_NAMING_H_
