#include "ctl/save_settings.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "ctl/dry_run_mixer.h"
#include "ctl/quoted_name.h"
#include "mixer/apply_settings.h"
#include "mixer/single_select.h"
#include "settings/load_settings.h"

namespace {

// The largest level that fits the level text of an entry.
constexpr std::uint32_t MAX_WRITABLE_LEVEL = 9999999;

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

// One line of a destination as it goes into the file.
struct Planned {
  const LineState* line = nullptr;
  bool is_destination = false;
  std::size_t item = 0;  // its item in the destination's list
  bool written = false;
  char mark = 0;
};

class Saver {
 public:
  explicit Saver(SavedSettings& out) : out_(out) {}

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
    int entries = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      lines[k].written = Writable(lines, k, entries);
      if (lines[k].written) ++entries;
    }
    Mark(lines);
    for (const Planned& p : lines) {
      if (!p.written) continue;
      out_.text +=
          p.line->name + "\n" + std::to_string(p.line->volume.items[0]);
      if (p.mark != 0) out_.text += std::string(",") + p.mark;
      out_.text += "\n";
    }
  }

 private:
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

  bool Writable(const std::vector<Planned>& lines, std::size_t k, int entries) {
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
    if (entries >= MAX_ENTRIES) {
      Unwritable(
          "a section holds at most " + std::to_string(MAX_ENTRIES) + " lines",
          &p);
      return false;
    }
    if (line.volume.items[0] > MAX_WRITABLE_LEVEL) {
      Unwritable("its volume " + std::to_string(line.volume.items[0]) +
                     " has more digits than a level may have",
                 &p);
      return false;
    }
    return true;
  }

  // "M" for a muted line; "S" where the line's item is selected, as far as
  // the list's rules let the two go together.
  void Mark(std::vector<Planned>& lines) {
    const ControlState* list = dest_->list();
    for (Planned& p : lines) p.mark = p.line->muted() ? 'M' : 0;
    if (list == nullptr) return;

    if (dest_->list_is_multiple()) {
      // Each entry sets its item: selected for "S", cleared otherwise. The
      // destination's own line stands for item 0, which source 0, coming
      // later, sets again.
      const bool source0_written = lines.size() > 1 && lines[1].written;
      for (Planned& p : lines) {
        if (!p.written || !dest_->selected(p.item)) continue;
        if (p.mark == 0) {
          p.mark = 'S';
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
    const std::size_t selected =
        SelectedItems(list->items.data(), list->items.size(), &item);
    if (selected != 1) {
      Unwritable(std::to_string(selected) +
                 " items of its single-select list are selected; a settings "
                 "file can select exactly one");
      return;
    }
    bool carried = false;
    for (Planned& p : lines) {
      if (p.written && p.item == item && p.mark == 0) {
        p.mark = 'S';
        carried = true;
      }
    }
    if (!carried) carried = SelectedFirst(lines, item);
    if (!carried) {
      const std::string name = item < dest_->sources.size()
                                   ? Quoted(dest_->sources[item].name)
                                   : "item " + std::to_string(item);
      Unwritable("the selection of " + name +
                 " in its single-select list has no line to carry the mark "
                 "\"S\" (a muted line cannot have it)");
    }
  }

  // A muted selection whose destination line is that source's own device
  // (the line shares its volume control: the default device of the
  // endpoint mixer). The source's entry comes first, with "S", which selects
  // it and unmutes it; the line's entry after it, which then stands for the
  // source, mutes it again. False when the lines are not one device.
  static bool SelectedFirst(std::vector<Planned>& lines, std::size_t item) {
    if (item + 1 >= lines.size()) return false;
    const Planned& line = lines[0];
    Planned& source = lines[item + 1];
    if (!line.written || !source.written ||
        line.line->volume.control.dwControlID !=
            source.line->volume.control.dwControlID) {
      return false;
    }
    source.mark = 'S';
    std::rotate(lines.begin(), lines.begin() + static_cast<long>(item) + 1,
                lines.begin() + static_cast<long>(item) + 2);
    return true;
  }

  SavedSettings& out_;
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

SavedSettings SaveSettings(const DeviceState& state) {
  SavedSettings saved;
  Saver saver(saved);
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
  // What each control holds at the end against what it held at the start:
  // an entry may change a control that a later one sets back.
  std::map<std::uint32_t,
           std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>>
      net;
  for (const RecordedWrite& write : dry_run.writes()) {
    if (write.refused) {
      changes.push_back("control " + std::to_string(write.control_id) +
                        ": refused " + Items(write.after));
      continue;
    }
    auto [it, first] =
        net.try_emplace(write.control_id, write.before, write.after);
    if (!first) it->second.second = write.after;
  }
  for (const auto& [control, values] : net) {
    if (values.first != values.second) {
      changes.push_back("control " + std::to_string(control) + ": " +
                        Items(values.first) + " -> " + Items(values.second));
    }
  }
  return changes;
}
