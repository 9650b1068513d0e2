/*
 * Copies the entries of one section whose name passes a test into the same section of another
 * table, in file order. The name-taking form wraps an exact-name comparison into the test form.
 */
#include "settings/entries_naming.h"

#include <cstring>

int EntriesNaming(const SettingsTable& table, int section, const char* name,
                  SettingsTable& out) {
  return EntriesNaming(
      table, section,
      [name](const char* entry) {
        // Compares up to NAME_SIZE bytes, terminators included, so "Head" does not match
        // "Headset".
        return std::strncmp(entry, name, NAME_SIZE) == 0;
      },
      out);
}

int EntriesNaming(const SettingsTable& table, int section,
                  const std::function<bool(const char*)>& names,
                  SettingsTable& out) {
  if (section < 0 || section >= MAX_SECTIONS) return 0;
  const SettingsSection& from = table.sections[section];
  SettingsSection& to = out.sections[section];
  // Reads at most MAX_ENTRIES entries, even when count is larger.
  for (std::int32_t i = 0; i < from.count && i < MAX_ENTRIES; ++i) {
    if (names(from.entries[i].name)) {
      to.entries[to.count++] = from.entries[i];
    }
  }
  // This is the target section's count, which equals the number taken only when out started empty.
  return to.count;
}
