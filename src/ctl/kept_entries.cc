#include "ctl/kept_entries.h"

#include <algorithm>
#include <cstddef>

#include "ctl/quoted_name.h"

namespace {

// The saved text cut into its sections, each its header and its entries'
// lines. A line that starts with "[" is a header: save writes no name that
// starts so, and a level never does.
std::vector<std::string> Sections(const std::string& text) {
  std::vector<std::string> sections;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1);
    const std::string line = text.substr(at, end + 1 - at);
    if (line[0] == '[' || sections.empty()) {
      sections.push_back(line);
    } else {
      sections.back() += line;
    }
    at = end + 1;
  }
  return sections;
}

std::size_t EntriesIn(const std::string& section) {
  const auto lines = static_cast<std::size_t>(
      std::count(section.begin(), section.end(), '\n'));
  return lines > 0 ? (lines - 1) / 2 : 0;
}

bool Present(const DestinationState& dest, const std::string& name) {
  if (dest.line.name == name) return true;
  return std::any_of(
      dest.sources.begin(), dest.sources.end(),
      [&](const LineState& source) { return source.name == name; });
}

// The entry as a file spells it: its name, then its level and mark.
std::string EntryText(const LineEntry& entry) {
  std::string text = std::string(entry.name) + "\n" + entry.level;
  switch (entry.mode) {
    case MODE_MUTE: text += ",M"; break;
    case MODE_SELECT: text += ",S"; break;
    case MODE_COMMUNICATIONS: text += ",C"; break;
    case MODE_NONE: break;
  }
  return text + "\n";
}

}  // namespace

KeptEntries KeepAbsentEntries(const std::string& saved,
                              const SettingsTable& old,
                              const DeviceState& state) {
  KeptEntries result;
  std::vector<std::string> sections = Sections(saved);
  for (std::size_t s = 0; s < static_cast<std::size_t>(MAX_SECTIONS); ++s) {
    const SettingsSection& section = old.sections[s];
    for (std::int32_t k = 0; k < section.count; ++k) {
      const LineEntry& entry = section.entries[k];
      if (s < state.destinations.size() &&
          Present(state.destinations[s], entry.name)) {
        continue;
      }
      const std::string name = Quoted(entry.name);
      if (s >= sections.size()) {
        result.lost.push_back(name + ": its section " + std::to_string(s) +
                              " has no destination now");
      } else if (EntriesIn(sections[s]) >=
                 static_cast<std::size_t>(MAX_ENTRIES)) {
        result.lost.push_back(name + ": its section already holds " +
                              std::to_string(MAX_ENTRIES) + " entries");
      } else {
        sections[s] += EntryText(entry);
        result.kept.push_back(name + ": not present now");
      }
    }
  }
  for (const std::string& section : sections) result.text += section;
  return result;
}
