/*
 * Reads mixer device 0 into a DeviceState and answers questions about what was read. Reader opens
 * the device, then walks each destination: its line, its list controls, and each source line with
 * its volume, mute, streams and route. It keeps only the first failure's message in the caller's
 * string, and ReadDeviceState always closes a device that opened. SourceOfLine and RoutedTo take a
 * list's single selected item as the index of a source. DevicesByName returns a copy whose sources
 * are sorted by name where the destination line stands for a selected source. List items, the
 * stood-for index and route items move with those sources.
 */
#include "ctl/device_state.h"

#include <algorithm>
#include <cstring>

#include "mixer/control_values.h"
#include "mixer/device_lines.h"
#include "mixer/mixer_codes.h"
#include "mixer/single_select.h"

// When both lists are present the multiple-select list wins; null when neither is.
const ControlState* DestinationState::list() const {
  if (multiple_list.present) return &multiple_list;
  if (single_list.present) return &single_list;
  return nullptr;
}

// Stream items come in pairs: a value, then a flag read as true when nonzero. For example {5, 1,
// 7, 0} gives {5, true} and {7, false}, and an odd last item is dropped.
std::vector<LineState::Stream> LineState::stream_states() const {
  std::vector<Stream> states;
  if (!streams.present) return states;
  for (std::size_t i = 0; i + 1 < streams.items.size(); i += 2) {
    states.push_back({streams.items[i], streams.items[i + 1] != 0});
  }
  return states;
}

// False without a list, and for an index past the list's items.
bool DestinationState::selected(std::size_t index) const {
  const ControlState* items = list();
  return items != nullptr && index < items->items.size() &&
         items->items[index] != 0;
}

namespace {

// The source that the destination line `line` stands for: the one selected
// in its single-select list, where the line says it stands for it and one
// alone is; else -1.
std::ptrdiff_t SourceOfLine(const MixerLine& line,
                            const DestinationState& dest) {
  const ControlState& list = dest.single_list;
  if ((line.fdwKind & KELVARON_LINEF_SELECTED_SOURCE) == 0 || !list.present) {
    return -1;
  }
  std::size_t item = 0;
  // Unless exactly one item is selected, at an index within the sources read, the line stands for
  // no source.
  if (SelectedItems(list.items.data(), list.items.size(), &item) != 1 ||
      item >= dest.sources.size()) {
    return -1;
  }
  return static_cast<std::ptrdiff_t>(item);
}

// A line's name as the device gives it, never read past its buffer.
std::string NameOf(const MixerLine& line) {
  // The NUL is looked for only within the buffer; a name filling it without one is taken whole.
  const void* end = std::memchr(line.szName, '\0', sizeof line.szName);
  return std::string(
      line.szName, end != nullptr ? static_cast<const char*>(end) - line.szName
                                  : sizeof line.szName);
}

// Holds the open handle and the device's capabilities from Open for Read and Close, and writes
// failures into the caller's error string.
class Reader {
 public:
  Reader(MixerApi& mixer, std::string& error) : mixer_(mixer), error_(error) {}

  bool Open() {
    switch (OpenDeviceZero(mixer_, device_, caps_)) {
      case DeviceOpening::kNoDevice: return Fail("there is no mixer device");
      // A device that could not be opened has no handle to close, so open_ stays false.
      case DeviceOpening::kNotOpened:
        return Fail("mixer device 0 cannot be opened");
      case DeviceOpening::kNotDescribed:
        // The device did open even though it could not be described, so Close must still close it.
        open_ = true;
        return Fail("mixer device 0 cannot be described");
      case DeviceOpening::kReady: break;
    }
    open_ = true;
    return true;
  }

  bool Close() {
    // Closing twice is harmless: the second call finds open_ false and reports success.
    if (!open_) return true;
    open_ = false;
    return mixer_.Close(device_) == MIXER_OK ||
           Fail("mixer device 0 cannot be closed");
  }

  bool Read(DeviceState& state) {
    // Destinations are counted from the capabilities Open read. A failure returns at once, leaving
    // in state the destinations already pushed.
    for (std::uint32_t d = 0; d < caps_.cDestinations; ++d) {
      DestinationState dest;
      MixerLine line;
      if (!QueryDestination(mixer_, device_, d, line)) {
        return Fail("destination " + std::to_string(d) + " cannot be queried");
      }
      // A missing list or volume control does not fail the read; only a present control that
      // cannot be read does.
      if (!ReadLine(line, dest.line) ||
          !ReadControl(line, MIXERCONTROL_CONTROLTYPE_MIXER,
                       dest.multiple_list) ||
          !ReadControl(line, MIXERCONTROL_CONTROLTYPE_MUX, dest.single_list) ||
          !ReadControl(line, KELVARON_CONTROLTYPE_COMMUNICATIONS,
                       dest.communications_list)) {
        return false;
      }
      for (std::uint32_t s = 0; s < line.cConnections; ++s) {
        MixerLine source;
        if (!QuerySource(mixer_, device_, d, s, source)) {
          return Fail("source " + std::to_string(s) + " of destination " +
                      std::to_string(d) + " cannot be queried");
        }
        dest.sources.emplace_back();
        if (!ReadLine(source, dest.sources.back())) return false;
      }
      // Set only after every source was read, because SourceOfLine checks the selected item
      // against the number of sources.
      dest.line_stands_for = SourceOfLine(line, dest);
      dest.list_picks_default =
          (line.fdwKind & KELVARON_LINEF_SELECTED_SOURCE) != 0;
      dest.sources_come_and_go =
          (line.fdwKind & KELVARON_LINEF_SOURCES_COME_AND_GO) != 0;
      dest.holds_programs = (line.fdwKind & KELVARON_LINEF_PROGRAM) != 0;
      state.destinations.push_back(std::move(dest));
    }
    return true;
  }

 private:
  // Keeps the first message only: if Read fails and Close then fails too, Read's message is what
  // the caller sees. Always returns false, so callers can return Fail(...) directly.
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }

  bool ReadLine(const MixerLine& line, LineState& state) {
    state.name = NameOf(line);
    state.line_id = line.dwLineID;
    state.c_controls = line.cControls;
    state.recording = (line.fdwKind & KELVARON_LINEF_RECORDING) != 0;
    // A program's streams are told apart where they can be: one with more
    // than the items a control may hold is seen as a whole.
    ReadControl(line, KELVARON_CONTROLTYPE_STREAMS, state.streams, false);
    ReadControl(line, KELVARON_CONTROLTYPE_ROUTE, state.route, false);
    return ReadControl(line, MIXERCONTROL_CONTROLTYPE_VOLUME, state.volume) &&
           ReadControl(line, MIXERCONTROL_CONTROLTYPE_MUTE, state.mute);
  }

  // A line without a control of `type` is no failure: `control` stays
  // absent. A control that is there but cannot be read is one, where
  // `required`.
  bool ReadControl(const MixerLine& line, std::uint32_t type,
                   ControlState& control, bool required = true) {
    MixerControl found;
    // FindControl finding nothing is the absent case: the control keeps present false and the read
    // goes on.
    if (!FindControl(mixer_, device_, line, type, found)) return true;
    ControlValues values;
    if (!ReadValues(mixer_, device_, found, values)) {
      if (!required) return true;
      return Fail("a control of line \"" + NameOf(line) + "\" cannot be read");
    }
    // Only the first count values are kept, so items holds exactly what the control reported.
    control.items.assign(values.items.begin(),
                         values.items.begin() + values.count);
    control.present = true;
    control.control = found;
    return true;
  }

  MixerApi& mixer_;
  std::string& error_;
  MixerHandle device_ = 0;
  MixerCaps caps_;
  bool open_ = false;
};

}  // namespace

// The lambda captures dest by reference, so the EntryDestination must not outlive the
// DestinationState it was made from.
EntryDestination EntryDestinationOf(const DestinationState& dest) {
  EntryDestination lines;
  lines.holds_programs = dest.holds_programs;
  lines.holds = [&dest](std::string_view name) {
    // The destination's own line is matched first, and is a plain line even on a destination that
    // holds programs.
    if (dest.line.name == name) return HeldLine::kLine;
    for (const LineState& source : dest.sources) {
      if (source.name != name) continue;
      return dest.holds_programs ? HeldLine::kProgram : HeldLine::kLine;
    }
    return HeldLine::kNone;
  };
  return lines;
}

bool SourcesComeAndGo(const DeviceState& state) {
  return std::any_of(
      state.destinations.begin(), state.destinations.end(),
      [](const DestinationState& dest) { return dest.sources_come_and_go; });
}

// A route list's items index the sources of destination 0, or of destination 1 for a recording
// line. With no such destination, no route, or other than one selected item, nothing is routed.
const LineState* RoutedTo(const DeviceState& state, const LineState& line) {
  const ControlState& route = line.route;
  const std::size_t d = line.recording ? 1 : 0;
  if (!route.present || state.destinations.size() <= d) return nullptr;
  const std::vector<LineState>& devices = state.destinations[d].sources;
  std::size_t item = 0;
  if (SelectedItems(route.items.data(), route.items.size(), &item) != 1 ||
      item >= devices.size()) {
    return nullptr;
  }
  return &devices[item];
}

bool ReadDeviceState(MixerApi& mixer, DeviceState& state, std::string& error) {
  Reader reader(mixer, error);
  // A device that opened is closed again, whatever the reading gave.
  const bool read = reader.Open() && reader.Read(state);
  // Close runs whatever the reading gave, and is a no-op when Open never opened the device.
  const bool closed = reader.Close();
  return read && closed;
}

DeviceState DevicesByName(const DeviceState& state) {
  // Works on a copy; destinations whose line stands for no source keep their order untouched.
  DeviceState sorted = state;
  for (DestinationState& dest : sorted.destinations) {
    if (dest.line_stands_for < 0) continue;
    std::vector<std::size_t> order(dest.sources.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort keeps sources of equal name in the order they were read. For sources
    // {"Wave", "Mic"}, order becomes {1, 0}.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) {
                       return dest.sources[a].name < dest.sources[b].name;
                     });
    // Copies the destination before its sources are overwritten, so each slot k can read the old
    // source order[k]. With order {1, 0}, slot 0 takes the old "Mic" and its list items.
    const DestinationState from = dest;
    for (std::size_t k = 0; k < order.size(); ++k) {
      dest.sources[k] = from.sources[order[k]];
      for (auto list :
           {&DestinationState::multiple_list, &DestinationState::single_list,
            &DestinationState::communications_list}) {
        const std::vector<std::uint32_t>& items = (from.*list).items;
        // An item moves only where both the old index and the new slot fall inside the list. Items
        // beyond the sources' count stay where they were.
        if ((from.*list).present && order[k] < items.size() &&
            k < (dest.*list).items.size()) {
          (dest.*list).items[k] = items[order[k]];
        }
      }
      // The stood-for index follows its source. With order {1, 0}, a line that stood for old
      // source 1 now stands for 0.
      if (static_cast<std::ptrdiff_t>(order[k]) == from.line_stands_for) {
        dest.line_stands_for = static_cast<std::ptrdiff_t>(k);
      }
    }
    // A route list's items are the sources of destination 0 (1 for a
    // program recording): they move with them, on whichever destination's
    // lines.
    const auto index =
        static_cast<std::size_t>(&dest - sorted.destinations.data());
    if (index > 1) continue;
    const bool recording = index == 1;
    const auto reorder = [&](LineState& line) {
      ControlState& route = line.route;
      // Only routes of the matching direction whose item count equals the sources' count are
      // reordered; any other route is left as read.
      if (line.recording != recording || !route.present ||
          route.items.size() != order.size()) {
        return;
      }
      const std::vector<std::uint32_t> items = route.items;
      for (std::size_t k = 0; k < order.size(); ++k) {
        route.items[k] = items[order[k]];
      }
    };
    // Lines on every destination are visited, since a line routed to these devices may sit under
    // any destination.
    for (DestinationState& other : sorted.destinations) {
      reorder(other.line);
      for (LineState& source : other.sources) reorder(source);
    }
  }
  return sorted;
}
