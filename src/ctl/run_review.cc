/*
 * Turns the writes a dry run recorded into text reports: what each entry changes, which selections
 * of a section fight, and the net effect of a whole run. The constructor maps each write to the
 * line of its entry, and UndoneBy uses that map. SelectionFights and CallsFights group list writes
 * by section through SelectionsOf. NetEffect groups net changes under the line that owns them. The
 * review holds references to the writes and entries vectors, so both must outlive it. A null
 * device makes names fall back to "item N" or "control N".
 */
#include "ctl/run_review.h"

#include <algorithm>
#include <map>
#include <utility>

#include "ctl/quoted_name.h"
#include "mixer/mixer_codes.h"
#include "mixer/single_select.h"

namespace {

// A control counts as on when its first item is nonzero; an empty list counts as off.
std::string OnOff(const std::vector<std::uint32_t>& items) {
  return !items.empty() && items[0] != 0 ? "on" : "off";
}

}  // namespace

RunReview::RunReview(const DeviceState* device,
                     const std::vector<RecordedWrite>& writes,
                     const std::vector<AppliedEntry>& entries)
    : device_(device),
      writes_(writes),
      entries_(entries),
      write_line_(writes.size(), 0) {
  for (const AppliedEntry& e : entries_) {
    std::fill(write_line_.begin() + static_cast<std::ptrdiff_t>(e.first_write),
              write_line_.begin() + static_cast<std::ptrdiff_t>(e.end_write),
              e.line);
  }
}

std::string RunReview::Changes(const AppliedEntry& entry) const {
  std::string changes;
  for (std::size_t w = entry.first_write; w < entry.end_write; ++w) {
    const RecordedWrite& write = writes_[w];
    // A write that left its values as they were is skipped, unless it was refused, since a refusal
    // is always reported.
    if (!write.refused && write.before == write.after) continue;
    changes += changes.empty() ? "" : ", ";
    changes += Change(entry.section, write);
    if (write.refused) {
      changes += " (refused)";
    } else if (const int by = UndoneBy(w)) {
      changes += " (undone by line " + std::to_string(by) + ")";
    }
  }
  return changes.empty() ? "no change" : changes;
}

// The line of the first later entry that writes other items to the control
// of write `w`; 0 when none does.
int RunReview::UndoneBy(std::size_t w) const {
  // Scans later writes in order and returns the entry line of the first accepted write to the same
  // control with different values. A later write that belongs to no entry maps to 0, so it reads
  // as not undone.
  for (std::size_t j = w + 1; j < writes_.size(); ++j) {
    if (!writes_[j].refused && writes_[j].control_id == writes_[w].control_id &&
        writes_[j].after != writes_[w].after) {
      return write_line_[j];
    }
  }
  return 0;
}

std::map<int, std::vector<RunReview::ListChoice>> RunReview::SelectionsOf(
    std::uint32_t type) const {
  // The std::map yields sections in ascending order. Within a section, choices follow entry order
  // and then write order, which the fight checks rely on.
  std::map<int, std::vector<ListChoice>> sections;
  for (const AppliedEntry& e : entries_) {
    for (std::size_t w = e.first_write; w < e.end_write; ++w) {
      const RecordedWrite& write = writes_[w];
      if (write.refused || write.control_type != type) continue;
      std::size_t item = 0;
      SelectedItems(write.after.data(), write.after.size(), &item);
      sections[e.section].push_back({&e, item, write.implied});
    }
  }
  return sections;
}

std::vector<Finding> RunReview::SelectionFights() const {
  std::vector<Finding> findings;
  for (const auto& [section, selections] :
       SelectionsOf(MIXERCONTROL_CONTROLTYPE_MUX)) {
    const DestinationState* dest = Destination(section);
    const bool defaults = dest != nullptr && dest->line_stands_for >= 0;
    // Each selection is compared with the first later one that picks a different item; repeating
    // the same item is no fight. With choices A, B, A, the first A and the B are each reported,
    // and the last A is not.
    for (std::size_t i = 0; i < selections.size(); ++i) {
      const auto later = std::find_if(
          selections.begin() + static_cast<std::ptrdiff_t>(i) + 1,
          selections.end(),
          [&](const ListChoice& s) { return s.item != selections[i].item; });
      if (later == selections.end()) continue;
      const std::string first = ItemName(section, selections[i].item);
      const std::string then = ItemName(section, later->item);
      const std::string by = std::to_string(later->entry->line);
      findings.push_back(
          {selections[i].entry->line,
           defaults ? "this makes " + first + " the default, and line " + by +
                          " then makes " + then +
                          " the default: undone at every run (one \"S\" "
                          "per section)"
                    : "this selects " + first + ", and line " + by +
                          " then selects " + then +
                          " in the same single-select list: undone at "
                          "every run (one \"S\" per section)"});
    }
    if (!defaults) continue;
    // Only where the destination line stands for a device: an entry naming that line is flagged if
    // any other entry of the section selects something.
    for (const AppliedEntry& e : entries_) {
      if (e.section != section || e.line_id != dest->line.line_id) continue;
      const auto other =
          std::find_if(selections.begin(), selections.end(),
                       [&](const ListChoice& s) { return s.entry != &e; });
      if (other == selections.end()) continue;
      findings.push_back(
          {e.line, Quoted(e.name) +
                       " stands for whichever device is the default when "
                       "this entry is applied, and line " +
                       std::to_string(other->entry->line) +
                       " makes a device the default: name the device "
                       "instead"});
    }
  }
  // Calls findings come after all single-select findings.
  CallsFights(findings);
  return findings;
}

// Entries that make a device the default for calls ("C") whose choice a later
// entry of the section undoes: another "C", or an "S", which makes its
// device the default for calls as well.
void RunReview::CallsFights(std::vector<Finding>& findings) const {
  for (const auto& [section, selections] :
       SelectionsOf(KELVARON_CONTROLTYPE_COMMUNICATIONS)) {
    for (auto at = selections.begin(); at != selections.end(); ++at) {
      // Implied writes, which "S" entries also make to this list, are never reported themselves.
      // They do count as undoing an earlier "C", and that case picks the first message below.
      if (at->implied) continue;
      const auto later =
          std::find_if(at + 1, selections.end(),
                       [&](const ListChoice& s) { return s.item != at->item; });
      if (later == selections.end()) continue;
      const std::string first = ItemName(section, at->item);
      const std::string then = ItemName(section, later->item);
      const std::string by = std::to_string(later->entry->line);
      findings.push_back(
          {at->entry->line,
           later->implied
               ? "this makes " + first +
                     " the default communications device, and line " + by +
                     " then makes " + then +
                     " the default, for calls as well: undone at every run "
                     "(put \"C\" after \"S\")"
               : "this makes " + first +
                     " the default communications device, and line " + by +
                     " then makes " + then +
                     " that device: undone at every run (one \"C\" per "
                     "section)"});
    }
  }
}

std::string RunReview::NetEffect() const {
  std::vector<std::pair<std::string, std::string>> lines;
  // The vector keeps owners in first-seen order. For example, a volume change and a mute change of
  // "Headset" join into one item: "Headset": volume ..., mute ....
  for (const RecordedWrite& net : NetChanges(writes_)) {
    int section = 0;
    const std::string owner = Owner(net, &section);
    const std::string change = Change(section, net);
    const auto line =
        std::find_if(lines.begin(), lines.end(),
                     [&](const auto& l) { return l.first == owner; });
    if (line == lines.end()) {
      lines.emplace_back(owner, change);
    } else {
      line->second += ", " + change;
    }
  }
  if (lines.empty()) return "a run changes nothing";
  std::string text = "a run changes ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += (i > 0 ? "; " : "") + lines[i].first + ": " + lines[i].second;
  }
  return text;
}

const DestinationState* RunReview::Destination(int section) const {
  // A missing device or an out-of-range section yields null, and callers then fall back to generic
  // names.
  if (device_ == nullptr ||
      static_cast<std::size_t>(section) >= device_->destinations.size()) {
    return nullptr;
  }
  return &device_->destinations[static_cast<std::size_t>(section)];
}

// The name of item `index` of a destination's list.
std::string RunReview::ItemName(int section, std::size_t index) const {
  const DestinationState* dest = Destination(section);
  if (dest != nullptr && index < dest->sources.size()) {
    return Quoted(dest->sources[index].name);
  }
  return "item " + std::to_string(index);
}

std::string RunReview::Selection(
    int section, const std::vector<std::uint32_t>& items) const {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Every nonzero item counts as selected, so a multiple-select list names all its chosen items;
    // no selection gives "none".
    if (items[i] == 0) continue;
    if (!text.empty()) text += ", ";
    text += ItemName(section, i);
  }
  return text.empty() ? "none" : text;
}

std::string RunReview::Change(int section, const RecordedWrite& write) const {
  switch (write.control_type) {
    case MIXERCONTROL_CONTROLTYPE_VOLUME:
      // Reads element 0 of before and after, so both must hold at least one value.
      return "volume " + std::to_string(write.before[0]) + " -> " +
             std::to_string(write.after[0]);
    case MIXERCONTROL_CONTROLTYPE_MUTE:
      return "mute " + OnOff(write.before) + " -> " + OnOff(write.after);
    case MIXERCONTROL_CONTROLTYPE_MIXER:
    case MIXERCONTROL_CONTROLTYPE_MUX: {
      // The endpoint mixer's list picks the default device: so named.
      const DestinationState* dest = Destination(section);
      return (dest != nullptr && dest->list_picks_default ? "default "
                                                          : "selected ") +
             Selection(section, write.before) + " -> " +
             Selection(section, write.after);
    }
    case KELVARON_CONTROLTYPE_COMMUNICATIONS:
      return "communications default " + Selection(section, write.before) +
             " -> " + Selection(section, write.after);
    case KELVARON_CONTROLTYPE_ROUTE:
      // Its items are the playback devices, whatever the line's section.
      return "device " + Selection(0, write.before) + " -> " +
             Selection(0, write.after);
  }
  // Reached only for a control type that no case above handles.
  return "control " + std::to_string(write.control_id) + " changed";
}

// The name of the line a written control belongs to (a device rather than
// the destination line that stands for it), and its destination.
std::string RunReview::Owner(const RecordedWrite& write, int* section) const {
  const auto is = [&](const ControlState& c) {
    return c.present && c.control.dwControlID == write.control_id;
  };
  // Sources of every destination are searched before any destination's own controls, so a control
  // found on a device names that device. *section is set before each destination is searched, so
  // on return it holds the matching destination.
  if (device_ != nullptr) {
    const std::vector<DestinationState>& dests = device_->destinations;
    for (std::size_t d = 0; d < dests.size(); ++d) {
      *section = static_cast<int>(d);
      for (const LineState& source : dests[d].sources) {
        if (is(source.volume) || is(source.mute) || is(source.route)) {
          return Quoted(source.name);
        }
      }
    }
    for (std::size_t d = 0; d < dests.size(); ++d) {
      *section = static_cast<int>(d);
      const DestinationState& dest = dests[d];
      if (is(dest.line.volume) || is(dest.line.mute) ||
          is(dest.multiple_list) || is(dest.single_list) ||
          is(dest.communications_list)) {
        return Quoted(dest.line.name);
      }
    }
  }
  *section = 0;
  // When nothing matches, or there is no device, section 0 and the bare control id are used.
  return "control " + std::to_string(write.control_id);
}
