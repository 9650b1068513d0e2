/*
 * Turns a device's state into text for a person writing a settings file. ListMixer first reorders
 * the state with DevicesByName. For each destination it then writes a header, the destination's
 * own line and one row per source. Names are padded to the widest quoted name of that destination,
 * so the controls start in one column, and Controls and Selected spell the volume, mute and list
 * choices. With `ids`, each source that has an identity gets it on the next line, and names
 * without a source follow as absent.
 */
#include "ctl/list_mixer.h"

#include <algorithm>

#include "ctl/display_width.h"
#include "ctl/quoted_name.h"

namespace {

// `text` followed by blanks up to `width` columns on a terminal.
std::string Padded(std::string text, std::size_t width) {
  // Columns, not bytes: "Kopfhörer" is 10 bytes but 9 columns, so padding by size would leave it
  // one blank short.
  const std::size_t columns = DisplayWidth(text);
  if (columns < width) text.append(width - columns, ' ');
  return text;
}

std::string Controls(const LineState& line) {
  // Only the first item of the volume is shown.
  std::string text = line.volume.present
                         ? "volume " + std::to_string(line.volume.items[0])
                         : "no volume";
  if (line.mute.present) text += line.muted() ? ", muted" : ", not muted";
  return text;
}

// The names of the items selected in `list`, a list over the sources of
// `dest`; "none" when there is none.
std::string Selected(const DestinationState& dest, const ControlState& list) {
  std::string selected;
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    // Any nonzero item counts as selected. An index past the sources is named "item i" instead of
    // being read out of range.
    if (list.items[i] == 0) continue;
    selected += selected.empty() ? "" : ", ";
    selected += i < dest.sources.size() ? Quoted(dest.sources[i].name)
                                        : "item " + std::to_string(i);
  }
  return selected.empty() ? "none" : selected;
}

}  // namespace

std::string ListMixer(
    const DeviceState& as_read,
    const std::vector<std::map<std::string, std::string>>* ids) {
  const DeviceState state = DevicesByName(as_read);
  std::string text;
  for (std::size_t d = 0; d < state.destinations.size(); ++d) {
    const DestinationState& dest = state.destinations[d];
    const ControlState* list = dest.list();

    // The width starts from the line's own name, so the line row aligns with the source rows. In
    // the test, quoted "Playback" is 10 columns and quoted ヘッドホン is 12, so the width is 12.
    std::size_t width = DisplayWidth(Quoted(dest.line.name));
    for (const LineState& source : dest.sources) {
      width = std::max(width, DisplayWidth(Quoted(source.name)));
    }
    text += "destination " + std::to_string(d) + " " + Quoted(dest.line.name);
    if (list != nullptr) {
      text += dest.list_is_multiple() ? ", multiple-select list"
                                      : ", single-select list";
    }
    text += "\n";

    // The endpoint mixer's lists pick the default devices: so named.
    const std::string selected =
        dest.list_picks_default ? "default" : "selected";
    // "  line      " is 12 columns, as is "  source " with an index padded to 3, so names start
    // together for indexes under 100.
    text += "  line      " + Padded(Quoted(dest.line.name), width) + "  " +
            Controls(dest.line);
    if (list != nullptr) {
      text += ", " + selected + ": " + Selected(dest, *list);
    }
    const ControlState& calls = dest.communications_list;
    if (calls.present) {
      text += ", communications default: " + Selected(dest, calls);
    }
    text += "\n";

    for (std::size_t s = 0; s < dest.sources.size(); ++s) {
      const LineState& source = dest.sources[s];
      text += "  source " + Padded(std::to_string(s), 3) +
              Padded(Quoted(source.name), width) + "  " + Controls(source);
      // A source past the end of the list's items gets no selected or default mark.
      if (list != nullptr && s < list->items.size()) {
        text += (dest.selected(s) ? ", " : ", not ") + selected;
      }
      if (s < calls.items.size() && calls.items[s] != 0) {
        text += ", communications default";
      }
      if (const LineState* device = RoutedTo(state, source)) {
        text += ", device " + Quoted(device->name);
      }
      text += "\n";
      // A destination past the end of `ids` gets no identities.
      if (ids != nullptr && d < ids->size()) {
        const auto id = (*ids)[d].find(source.name);
        if (id != (*ids)[d].end()) {
          text += "            id " + id->second + "\n";
        }
      }
    }
    // The names kept for devices not present now: whose they are.
    if (ids == nullptr || d >= ids->size()) continue;
    // These come after the sources in the map's key order.
    for (const auto& [name, id] : (*ids)[d]) {
      const bool present =
          std::any_of(dest.sources.begin(), dest.sources.end(),
                      [&](const LineState& s) { return s.name == name; });
      if (present) continue;
      text += "  absent    " + Quoted(name) + "\n            id " + id + "\n";
    }
  }
  return text;
}
