/*
 * Formats names as escaped quoted strings and levels as rounded percentages for display.
 */
#include "ctl/quoted_name.h"

#include <cstdio>

#include "mixer/level_scale.h"

std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\t': quoted += "\\t"; break;
      case '\r': quoted += "\\r"; break;
      case '\n': quoted += "\\n"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          char hex[5];
          // The five bytes hold a backslash, x, two hex digits and the terminator.
          std::snprintf(hex, sizeof hex, "\\x%02x", byte);
          quoted += hex;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

std::string Percent(std::uint32_t level) {
  // Adding half of MAX_LEVEL rounds to the nearest percent, and the 64-bit product keeps level
  // times 100 from overflowing.
  return std::to_string((std::uint64_t{level} * 100 + MAX_LEVEL / 2) /
                        MAX_LEVEL) +
         " %";
}
