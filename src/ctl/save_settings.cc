#include "ctl/save_settings.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "ctl/dry_run_mixer.h"
#include "ctl/quoted_name.h"
#include "mixer/apply_settings.h"
#include "mixer/level_scale.h"
#include "mixer/single_select.h"
#include "settings/entry_meaning.h"
#include "settings/load_settings.h"

namespace {

// Why a settings file cannot spell `name`, or nullptr when it can.
const char* UnspellableName(const std::string& name) {
  if (!name.empty() && name.front() == '[') {
    return "its name starts with \"[\", so its line would begin a section";
  }
  if (name.find('\n') != std::string::npos) {
    return "its name holds a line end";
  }
  if (name.find('\x1a') != std::string::npos) {
    return "its name holds a Ctrl-Z, which ends a settings file";
  }
  if (!name.empty() && name.back() == '\r') {
    return "its name ends with a carriage return, which is read as part of "
           "the line end";
  }
  return nullptr;
}

// The section header: the destination's name, with anything that would
// break the line replaced.
std::string Header(const std::string& name) {
  std::string label = name;
  std::replace_if(
      label.begin(), label.end(),
      [](char c) { return c == '\n' || c == '\r' || c == '\x1a'; }, ' ');
  return "[" + label + "]\n";
}

// One line of a destination as it goes into the file: one entry for each
// of its marks, in order (0 for an entry without a mark).
struct Planned {
  const LineState* line = nullptr;
  bool is_destination = false;
  std::size_t item = 0;  // its item in the destination's list
  bool written = false;
  std::vector<char> marks = {0};
  bool last = false;  // its entries go after the other lines' ones
};

class Saver {
 public:
  Saver(SavedSettings& out, const DeviceState& state)
      : out_(out), state_(state) {}

  void Destination(std::size_t d, const DestinationState& dest) {
    d_ = d;
    dest_ = &dest;
    if (d >= MAX_SECTIONS) {
      Unwritable("a settings file holds at most " +
                 std::to_string(MAX_SECTIONS) + " sections");
      return;
    }
    out_.text += Header(dest.line.name);

    std::vector<Planned> lines;
    lines.push_back({&dest.line, true, 0});
    for (std::size_t s = 0; s < dest.sources.size(); ++s) {
      lines.push_back({&dest.sources[s], false, s});
    }
    if (dest.line_stands_for >= 0) {
      PlanDevices(lines);
    } else {
      PlanLines(lines);
    }
    for (const bool last : {false, true}) {
      for (const Planned& p : lines) {
        if (!p.written || p.last != last) continue;
        TellUnevenStreams(*p.line);
        const std::string name = NameLine(p);
        for (const char mark : p.marks) {
          out_.text +=
              name + "\n" +
              std::to_string(std::min(p.line->volume.items[0], MAX_LEVEL));
          if (mark != 0) out_.text += std::string(",") + mark;
          out_.text += "\n";
        }
      }
    }
  }

 private:
  // A program whose streams differ gets one entry all the same, at its
  // loudest stream's level and muted only if every stream is: told, since a
  // run gives that to each stream.
  void TellUnevenStreams(const LineState& line) {
    const std::vector<LineState::Stream> streams = line.stream_states();
    const auto differs = [&](const LineState::Stream& s) {
      return s.level != streams[0].level || s.muted != streams[0].muted;
    };
    if (std::none_of(streams.begin(), streams.end(), differs)) return;
    std::string states;
    for (const LineState::Stream& s : streams) {
      states += (states.empty() ? "" : "; ") + StreamState(s.level, s.muted);
    }
    out_.evened.push_back(Quoted(line.name) + " plays " +
                          std::to_string(streams.size()) +
                          " streams in different states (" + states +
                          "): its entry gives each of them " +
                          StreamState(line.volume.items[0], line.muted()));
  }

  // The name line of a written line: "PROGRAM > DEVICE" for a program
  // whose streams all play on a device other than the default, which a run
  // sends them to; else its name alone, which leaves them where the system
  // puts them. A route that a name line cannot hold is told, and left out.
  std::string NameLine(const Planned& p) {
    const LineState* device = RoutedTo(state_, *p.line);
    if (device == nullptr || device == DefaultOf(p.line->recording ? 1 : 0)) {
      return p.line->name;
    }
    std::string routed;
    const RouteSpelling spelling = SpellRoute(
        p.line->name, device->name, EntryDestinationOf(*dest_), &routed);
    if (spelling == RouteSpelling::kTooLong) {
      Unwritable("it plays on " + Quoted(device->name) + ", and " +
                     Quoted(routed) + " is longer than the " +
                     std::to_string(NAME_SIZE - 1) +
                     " bytes a name line holds: saved without its device",
                 &p);
      return p.line->name;
    }
    const char* why = nullptr;
    if (spelling == RouteSpelling::kSplitsOtherwise ||
        UnspellableName(device->name) != nullptr) {
      why = "a name line cannot name that device";
    } else if (spelling == RouteSpelling::kNamesAnotherLine) {
      why = "another line has that whole name";
    }
    if (why != nullptr) {
      Unwritable("it plays on " + Quoted(device->name) + ", and " +
                     Quoted(routed) + " cannot send it there (" + why +
                     "): saved without its device",
                 &p);
      return p.line->name;
    }
    return routed;
  }

  // The device selected in the list of destination `d` (its default: 0
  // for playback, 1 for recording), or nullptr.
  const LineState* DefaultOf(std::size_t d) const {
    if (state_.destinations.size() <= d) return nullptr;
    const DestinationState& devices = state_.destinations[d];
    const ControlState& list = devices.single_list;
    std::size_t item = 0;
    if (!list.present ||
        SelectedItems(list.items.data(), list.items.size(), &item) != 1 ||
        item >= devices.sources.size()) {
      return nullptr;
    }
    return &devices.sources[item];
  }

  static std::string StreamState(std::uint32_t level, bool muted) {
    return "volume " + std::to_string(level) + (muted ? ", muted" : "");
  }

  std::string Label(const Planned* p) const {
    std::string label =
        "destination " + std::to_string(d_) + " " + Quoted(dest_->line.name);
    if (p != nullptr && !p->is_destination) {
      label +=
          ", source " + std::to_string(p->item) + " " + Quoted(p->line->name);
    } else if (p != nullptr) {
      label += ", its own line";
    }
    return label;
  }

  void Unwritable(const std::string& why, const Planned* p = nullptr) {
    out_.unwritable.push_back(Label(p) + ": " + why);
  }

  // Whether line `k` can be written with `entries` entries already in the
  // section.
  bool Writable(const std::vector<Planned>& lines, std::size_t k,
                std::size_t entries) {
    const Planned& p = lines[k];
    const LineState& line = *p.line;
    if (!line.volume.present) {
      // A line with nothing to set loses nothing.
      const ControlState* list = dest_->list();
      const bool has_item =
          !p.is_destination && list != nullptr && p.item < list->items.size();
      if (line.mute.present || has_item) {
        Unwritable(
            "it has no volume control, and an entry sets nothing on "
            "a line without one",
            &p);
      }
      return false;
    }
    if (const char* why = UnspellableName(line.name)) {
      Unwritable(why, &p);
      return false;
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (lines[j].line->name == line.name) {
        Unwritable(
            "an earlier line has the same name, and an entry of that "
            "name sets the first one",
            &p);
        return false;
      }
    }
    if (entries + p.marks.size() > static_cast<std::size_t>(MAX_ENTRIES)) {
      Unwritable(
          "a section holds at most " + std::to_string(MAX_ENTRIES) + " lines",
          &p);
      return false;
    }
    if (line.volume.items[0] > MAX_LEVEL) {
      // Past 100 % (Linux's sound servers allow it): the loudest a file can
      // ask for is written, and told, since a run then lowers it.
      out_.lowered.push_back(Quoted(line.name) + ": volume " +
                             Percent(line.volume.items[0]) +
                             " is more than a file can hold; saved as " +
                             std::to_string(MAX_LEVEL));
    }
    return true;
  }

  // Decides which lines are written, in order, counting their entries.
  void Decide(std::vector<Planned>& lines, std::size_t first) {
    std::size_t entries = 0;
    for (std::size_t k = first; k < lines.size(); ++k) {
      lines[k].written = Writable(lines, k, entries);
      if (lines[k].written) entries += lines[k].marks.size();
    }
  }

  // The item selected in the destination's single-select list; false, told,
  // when not exactly one is.
  bool SingleSelection(std::size_t* item) {
    const ControlState& list = dest_->single_list;
    const std::size_t selected =
        SelectedItems(list.items.data(), list.items.size(), item);
    if (selected == 1) return true;
    Unwritable(std::to_string(selected) +
               " items of its single-select list are selected; a settings "
               "file can select exactly one");
    return false;
  }

  std::string ItemName(std::size_t item) const {
    return item < dest_->sources.size() ? Quoted(dest_->sources[item].name)
                                        : "item " + std::to_string(item);
  }

  void NoCarrier(std::size_t item) {
    Unwritable("the selection of " + ItemName(item) +
               " in its single-select list has no line to carry the mark "
               "\"S\" (a muted line cannot have it)");
  }

  // The item selected in the destination's communications list, where it
  // has one and it is not `default_item` (which "S" makes the default for
  // calls as well); false, told where several are, when there is none.
  bool CallsSelection(std::optional<std::size_t> default_item,
                      std::size_t* item) {
    const ControlState& list = dest_->communications_list;
    if (!list.present) return false;
    const std::size_t selected =
        SelectedItems(list.items.data(), list.items.size(), item);
    if (selected > 1) {
      Unwritable(std::to_string(selected) +
                 " items of its communications list are selected; a settings "
                 "file can select one");
    }
    return selected == 1 && *item != default_item;
  }

  // A destination whose own line only stands for the device selected in
  // its single-select list (the endpoint mixer's default device): the line
  // gets no entry, since what it sets would depend on which device is the
  // default when the entry is applied. Every device gets its level, "M"
  // when it is muted, the selected one "S", and the one selected in the
  // communications list, where it is another, "C"; in the order of the
  // sources, whichever is the default. An entry marked "S" also makes its
  // device the default for calls, so the "C" device's entries go last when
  // it comes before the default. As an entry marked "S" or "C" also
  // unmutes, a muted device with either gets a second entry, with "M", right
  // after it. Applied twice, such a section changes nothing the second
  // time.
  void PlanDevices(std::vector<Planned>& lines) {
    std::size_t item = 0;
    const bool selection = dest_->single_list.present && SingleSelection(&item);
    std::size_t calls = 0;
    const bool for_calls =
        CallsSelection(selection ? std::optional(item) : std::nullopt, &calls);
    for (std::size_t k = 1; k < lines.size(); ++k) {
      Planned& p = lines[k];
      const char mute = p.line->muted() ? 'M' : '\0';
      const char mark = selection && p.item == item    ? 'S'
                        : for_calls && p.item == calls ? 'C'
                                                       : '\0';
      p.marks = {mark != 0 ? mark : mute};
      if (mark != 0 && mute != 0) p.marks.push_back(mute);
      p.last = mark == 'C' && selection && p.item < item;
    }
    Decide(lines, 1);
    const auto carried = [&](std::size_t i) {
      return i + 1 < lines.size() && lines[i + 1].written;
    };
    if (selection && !carried(item)) NoCarrier(item);
    if (for_calls && !carried(calls)) {
      Unwritable("the selection of " + ItemName(calls) +
                 " in its communications list has no line to carry the mark "
                 "\"C\"");
    }
  }

  // A destination whose own line is a line of its own (the legacy mixers):
  // the line first, then each source, one entry each.
  void PlanLines(std::vector<Planned>& lines) {
    Decide(lines, 0);
    const ControlState* list = dest_->list();
    for (Planned& p : lines) p.marks = {p.line->muted() ? 'M' : '\0'};
    if (list == nullptr) return;

    if (dest_->list_is_multiple()) {
      // Each entry sets its item: selected for "S", cleared otherwise. The
      // destination's own line stands for item 0, which source 0, coming
      // later, sets again.
      const bool source0_written = lines.size() > 1 && lines[1].written;
      for (Planned& p : lines) {
        if (!p.written || !dest_->selected(p.item)) continue;
        if (p.marks[0] == 0) {
          p.marks[0] = 'S';
        } else if (!(p.is_destination && source0_written)) {
          Unwritable(
              "it is muted and selected in a multiple-select list; "
              "an entry can ask for one of the two",
              &p);
        }
      }
      return;
    }

    // A single-select list: the last entry marked "S" selects its item
    // alone, and entries without it leave the list as it is.
    std::size_t item = 0;
    if (!SingleSelection(&item)) return;
    bool carried = false;
    for (Planned& p : lines) {
      if (p.written && p.item == item && p.marks[0] == 0) {
        p.marks[0] = 'S';
        carried = true;
      }
    }
    if (!carried) NoCarrier(item);
  }

  SavedSettings& out_;
  const DeviceState& state_;
  std::size_t d_ = 0;
  const DestinationState* dest_ = nullptr;
};

std::string Items(const std::vector<std::uint32_t>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ",";
    text += std::to_string(items[i]);
  }
  return text;
}

}  // namespace

SavedSettings SaveSettings(const DeviceState& as_read) {
  const DeviceState state = DevicesByName(as_read);
  SavedSettings saved;
  Saver saver(saved, state);
  for (std::size_t d = 0; d < state.destinations.size(); ++d) {
    saver.Destination(d, state.destinations[d]);
  }
  return saved;
}

std::vector<std::string> ChangesOfARun(MixerApi& mixer,
                                       const std::string& text) {
  std::vector<std::string> changes;
  DryRunMixer dry_run(mixer);
  NoticeCollector notices;
  auto table = std::make_unique<SettingsTable>();
  MemoryBytes bytes(text.data(), text.size());
  LoadSettingsFrom(bytes, *table, notices);
  ApplySettings(dry_run, *table, notices);
  for (const std::string& notice : notices.notices()) {
    changes.push_back("notice \"" + notice + "\"");
  }
  for (const RecordedWrite& write : dry_run.writes()) {
    if (write.refused) {
      changes.push_back("control " + std::to_string(write.control_id) +
                        ": refused " + Items(write.after));
    }
  }
  for (const RecordedWrite& net : NetChanges(dry_run.writes())) {
    changes.push_back("control " + std::to_string(net.control_id) + ": " +
                      Items(net.before) + " -> " + Items(net.after));
  }
  return changes;
}
