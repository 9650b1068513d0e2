#include "settings/settings_table.h"

#include <cstdlib>

std::int32_t LevelOf(const LineEntry& entry) {
  // At most LEVEL_SIZE - 1 characters: the value always fits 32 bits.
  return static_cast<std::int32_t>(std::strtol(entry.level, nullptr, 10));
}
