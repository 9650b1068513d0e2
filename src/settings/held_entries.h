// A table cut down to what its held entries ("H") hold: what watch puts
// back when another program changes it, to be run through the same walk as
// a whole file. What is held is what a run of the whole file would leave.
#ifndef KELVARON_SETTINGS_HELD_ENTRIES_H_
#define KELVARON_SETTINGS_HELD_ENTRIES_H_

#include "settings/settings_table.h"

// Fills `out` (which must start empty) with, section by section in file
// order, every entry that sets a line a held entry of that section sets
// (a run leaves such a line as its last entry says: "Speakers 30000,SH"
// then "Speakers 30000,M" holds it muted, and default), by MeaningOf's
// reading of names (entry_meaning.h; section `programs_section` holds
// programs, -1 for none). An entry's selection is dropped where a later
// entry of its section takes that selection from it, as a run would: an
// "S" by a later "S", a "C" by a later "S" or "C"; its level and mute are
// kept. Returns how many entries were taken.
int HeldEntries(const SettingsTable& table, int programs_section,
                SettingsTable& out);

#endif  // KELVARON_SETTINGS_HELD_ENTRIES_H_
