#include "ctl/kept_entries.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "ctl/quoted_name.h"
#include "settings/entry_meaning.h"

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

// Whether a device of that name is present now where a program of `dest`
// is sent: a playback device, or a recording one for programs recording.
bool DevicePresent(const DeviceState& state, const DestinationState& dest,
                   std::string_view name) {
  const std::size_t d = dest.line.recording ? 1 : 0;
  if (state.destinations.size() <= d) return false;
  const std::vector<LineState>& devices = state.destinations[d].sources;
  return std::any_of(
      devices.begin(), devices.end(),
      [&](const LineState& device) { return device.name == name; });
}

bool SetsProgram(const EntryMeaning& meaning, std::string_view program) {
  return meaning.present && meaning.line == program;
}

// In `section`, the name lines of the entries that set `program` (however
// they send it), made `routed` instead: a program present now that an old
// entry sends to a device not present keeps being sent there when it comes.
// False when the section has no such entry.
bool Reroute(std::string& section, const DestinationState& dest,
             std::string_view program, const std::string& routed) {
  const EntryDestination lines = EntryDestinationOf(dest);
  bool found = false;
  std::string text;
  std::size_t at = section.find('\n') + 1;  // past the header
  text = section.substr(0, at);
  for (bool is_name = true; at < section.size(); is_name = !is_name) {
    const std::size_t end = std::min(section.find('\n', at), section.size());
    const std::string piece = section.substr(at, end - at);
    if (is_name && SetsProgram(MeaningOf(piece, lines), program)) {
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
  if (entry.held) text += entry.mode == MODE_NONE ? ",H" : "H";
  return text + "\n";
}

// Whether a held entry of `section` sets the line `line` of `dest`.
bool HeldIn(const SettingsSection& section, const EntryDestination& dest,
            std::string_view line) {
  for (std::int32_t k = 0; k < section.count; ++k) {
    const LineEntry& entry = section.entries[k];
    if (entry.held && MeaningOf(entry.name, dest).line == line) return true;
  }
  return false;
}

}  // namespace

std::string KeepHeldMarks(const std::string& saved, const SettingsTable& old,
                          const DeviceState& state) {
  std::vector<std::string> sections = Sections(saved);
  std::string result;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const std::string& section = sections[s];
    if (s >= static_cast<std::size_t>(MAX_SECTIONS) ||
        s >= state.destinations.size()) {
      result += section;
      continue;
    }
    const EntryDestination dest = EntryDestinationOf(state.destinations[s]);
    std::size_t at = section.find('\n') + 1;  // past the header
    result += section.substr(0, at);
    // Save writes pairs of whole lines: a name, then a level and a mark of
    // one letter at most.
    while (at < section.size()) {
      const std::size_t name_end = section.find('\n', at);
      const std::size_t value_end = name_end == std::string::npos
                                        ? name_end
                                        : section.find('\n', name_end + 1);
      if (value_end == std::string::npos) {
        result += section.substr(at);
        break;
      }
      const std::string name = section.substr(at, name_end - at);
      std::string value =
          section.substr(name_end + 1, value_end - name_end - 1);
      if (HeldIn(old.sections[s], dest, MeaningOf(name, dest).line)) {
        value += value.find(',') == std::string::npos ? ",H" : "H";
      }
      result += name + "\n" + value + "\n";
      at = value_end + 1;
    }
  }
  return result;
}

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
        const EntryMeaning meaning =
            MeaningOf(entry.name, EntryDestinationOf(dest));
        // A line present now is saved anew. A program present now that the
        // entry sends to a device not present keeps that route: a kept
        // route stays kept while its device is away.
        if (meaning.present) {
          if (!meaning.device.empty() &&
              !DevicePresent(state, dest, meaning.device) &&
              s < sections.size() &&
              Reroute(sections[s], dest, meaning.line, entry.name)) {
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
