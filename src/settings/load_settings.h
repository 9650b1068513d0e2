// Loads a settings file into a SettingsTable.
//
// The file: its first line is the header of section 0, whatever it holds.
// After it, a line starting with "[" starts the next section; any other line
// is a line name (less its last character, normally the line end), and the
// line after it is always that name's value line: a level up to the first ","
// or line end, then optionally the mark right after the comma ("M" mute,
// "S" select).
#ifndef KELVARON_SETTINGS_LOAD_SETTINGS_H_
#define KELVARON_SETTINGS_LOAD_SETTINGS_H_

#include "settings/settings_table.h"
#include "settings/text_lines.h"

constexpr const char* DEFAULT_SETTINGS_FILE = "sndvol.txt";

// Fills `table` (which must start empty) from the file at `path`. Returns 0
// when the whole file was taken in, -1 after a notice: "fopen error" when the
// file cannot be opened or not a byte of it can be read; "file is not
// correct" when it ends right after a name line, when reading it fails
// part-way, or when an entry does not fit the table and is left out. Entries
// read before a failure stay in the table; a line that a read error cut
// short is not used.
int LoadSettings(const char* path, SettingsTable& table);

// The same, reading the file's bytes from `bytes`.
int LoadSettingsFrom(ByteSource& bytes, SettingsTable& table);

#endif  // KELVARON_SETTINGS_LOAD_SETTINGS_H_
