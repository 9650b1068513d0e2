/*
 * Cuts a table down to every entry of each held line, and clears selections that a later entry
 * would take, so that replaying the cut leaves what a full run leaves. Each section is handled on
 * its own. Names are read by MeaningOf without a lookup, as programs only in the programs section.
 */
#include "settings/held_entries.h"

#include <string_view>

#include "settings/entry_meaning.h"

namespace {

// Whether a later entry than `k` of `section` takes the selection of `mode`.
bool SelectionTakenLater(const SettingsSection& section, std::int32_t k,
                         LineMode mode) {
  for (std::int32_t later = k + 1; later < section.count; ++later) {
    const LineMode other = section.entries[later].mode;
    // Any later S takes both an S and a C; a later C takes only a C.
    if (other == MODE_SELECT) return true;
    if (mode == MODE_COMMUNICATIONS && other == MODE_COMMUNICATIONS) {
      return true;
    }
  }
  return false;
}

}  // namespace

int HeldEntries(const SettingsTable& table, int programs_section,
                SettingsTable& out) {
  int taken = 0;
  for (int s = 0; s < MAX_SECTIONS; ++s) {
    const SettingsSection& section = table.sections[s];
    const bool programs = s == programs_section;
    const auto line_of = [&](const LineEntry& entry) {
      // There is no lookup here, so "Player > Headset" in the programs section counts as the line
      // Player.
      return MeaningOf(entry.name, programs).line;
    };
    const auto held_line = [&](std::string_view line) {
      // Scans the whole section, so one held entry anywhere makes every entry of its line count,
      // earlier or later.
      for (std::int32_t k = 0; k < section.count; ++k) {
        const LineEntry& entry = section.entries[k];
        if (entry.held && line_of(entry) == line) return true;
      }
      return false;
    };
    SettingsSection& cut = out.sections[s];
    for (std::int32_t k = 0; k < section.count; ++k) {
      const LineEntry& entry = section.entries[k];
      if (!held_line(line_of(entry))) continue;
      LineEntry& kept = cut.entries[cut.count++];
      kept = entry;
      // This looks at the whole section, not the cut: with "Speakers 1,SH" then "Headset 2,S",
      // Headset is not kept, yet its later S still clears Speakers' selection.
      if ((entry.mode == MODE_SELECT || entry.mode == MODE_COMMUNICATIONS) &&
          SelectionTakenLater(section, k, entry.mode)) {
        kept.mode = MODE_NONE;
      }
      ++taken;
    }
  }
  return taken;
}
