// The settings as loaded from the settings file: for each mixer destination,
// by position, the lines to set with their level and mark.
#ifndef KELVARON_SETTINGS_SETTINGS_TABLE_H_
#define KELVARON_SETTINGS_SETTINGS_TABLE_H_

#include <cstdint>

constexpr int MAX_SECTIONS = 8;
constexpr int MAX_ENTRIES = 32;
constexpr int NAME_SIZE = 64;
constexpr int LEVEL_SIZE = 8;

enum LineMode : std::int32_t {
  MODE_NONE = 0,    // no mark: not muted, not selected
  MODE_MUTE = 1,    // mark "M"
  MODE_SELECT = 2,  // mark "S": selected in the destination's list
  // Mark "C": selected in the destination's communications list (the
  // endpoint mixer on Windows: the default communications device), not
  // muted; where the destination has none, as no mark.
  MODE_COMMUNICATIONS = 3,
};

struct LineEntry {
  char name[NAME_SIZE];
  // Kept as written; converted by LevelOf just before the line is written.
  char level[LEVEL_SIZE];
  LineMode mode;
  // Mark "H" right after the mark, or in its place ("30000,SH", "20000,H"):
  // under watch, what the entry sets is put back when anything else changes
  // it. A run applies a held entry exactly as the same entry without "H".
  bool held = false;
};

struct SettingsSection {
  std::int32_t count;
  LineEntry entries[MAX_ENTRIES];
};

// Section s holds the entries for mixer destination s.
struct SettingsTable {
  SettingsSection sections[MAX_SECTIONS];
};

// The level text as a number, converted the way strtol does it (leading white
// space, optional sign, decimal digits up to the first other character; none
// gives 0). The caller passes it on as an unsigned control value, so a
// negative level becomes a large one.
std::int32_t LevelOf(const LineEntry& entry);

#endif  // KELVARON_SETTINGS_SETTINGS_TABLE_H_
