#include "ctl/kept_entries.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "ctl/quoted_name.h"
#include "settings/route_name.h"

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

bool HasLine(const DestinationState& dest, std::string_view name) {
  if (dest.line.name == name) return true;
  return std::any_of(
      dest.sources.begin(), dest.sources.end(),
      [&](const LineState& source) { return source.name == name; });
}

// The line an entry sets, by its whole name, else as "LINE > DEVICE", as a
// run finds it.
std::string_view LineOf(const DestinationState& dest, std::string_view name) {
  RouteName route;
  if (!HasLine(dest, name) && SplitRoute(name, &route)) return route.line;
  return name;
}

// In `section`, the name line of the entries that give `line` no device,
// the name alone, made `routed` instead: a program present now that an old
// entry sends to a device not present keeps being sent there when it comes.
// False when the section has no such entry.
bool Reroute(std::string& section, const std::string& line,
             const std::string& routed) {
  bool found = false;
  std::string text;
  std::size_t at = section.find('\n') + 1;  // past the header
  text = section.substr(0, at);
  for (bool is_name = true; at < section.size(); is_name = !is_name) {
    const std::size_t end = std::min(section.find('\n', at), section.size());
    const std::string piece = section.substr(at, end - at);
    if (is_name && piece == line) {
      text += routed;
      found = true;
    } else {
      text += piece;
    }
    text += section.substr(end, 1);
    at = end + 1;
  }
  if (found) section = text;
  return found;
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
      if (s < state.destinations.size()) {
        const DestinationState& dest = state.destinations[s];
        const std::string_view line = LineOf(dest, entry.name);
        if (line == entry.name && HasLine(dest, line)) continue;
        if (line != entry.name && HasLine(dest, line)) {
          // A route of a program present now: where its device is not
          // present either, the program keeps it.
          RouteName route;
          SplitRoute(entry.name, &route);
          if (!state.destinations.empty() &&
              std::none_of(state.destinations[0].sources.begin(),
                           state.destinations[0].sources.end(),
                           [&](const LineState& device) {
                             return device.name == route.target;
                           }) &&
              s < sections.size() &&
              Reroute(sections[s], std::string(line), entry.name)) {
            result.kept.push_back(Quoted(entry.name) +
                                  ": its device is not present now");
          }
          continue;
        }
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
