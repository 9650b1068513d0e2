/*
 * Sits between a run and a real mixer. GetLineInfo remembers destination lines; GetLineControls
 * remembers each destination's single-select list and every control's type, and for a destination
 * whose list the run wrote, hands back the control the line has after that selection.
 * SetControlDetails reads the current items, records them with the new ones, and never passes the
 * write on. GetControlDetails lays recorded items over later reads. NetChanges folds the record
 * into one change per control.
 */
#include "ctl/dry_run_mixer.h"

#include <algorithm>

#include "mixer/control_values.h"
#include "mixer/device_lines.h"
#include "mixer/level_scale.h"
#include "mixer/line_ids.h"
#include "mixer/mixer_codes.h"
#include "mixer/selection_effects.h"
#include "mixer/single_select.h"

namespace {

// The number of items a request covers, or 0 when it cannot be served.
std::size_t ItemCount(const MixerControlDetails& details) {
  // Only requests of 32-bit items with a buffer are served. The count is channels times max(1,
  // items): 2 channels of a 3-item list give 6. A count above MAX_CONTROL_ITEMS also gives 0,
  // which SetControlDetails turns into MIXER_FAILED.
  if (details.paDetails == nullptr ||
      details.cbDetails != sizeof(std::uint32_t)) {
    return 0;
  }
  const std::size_t count = static_cast<std::size_t>(details.cChannels) *
                            std::max<std::uint32_t>(1, details.cMultipleItems);
  return count <= MAX_CONTROL_ITEMS ? count : 0;
}

}  // namespace

std::uint32_t DryRunMixer::GetLineInfo(MixerHandle handle, MixerLine* line,
                                       std::uint32_t flags) {
  const std::uint32_t result = inner().GetLineInfo(handle, line, flags);
  if (result == MIXER_OK &&
      (flags & QUERY_MASK) == MIXER_GETLINEINFOF_DESTINATION) {
    // Only destination queries are kept, by line ID, so GetLineControls can tell a destination's
    // controls from a source's.
    destination_lines_[line->dwLineID] = *line;
  }
  return result;
}

std::uint32_t DryRunMixer::GetLineControls(MixerHandle handle,
                                           MixerLineControls* controls,
                                           std::uint32_t flags) {
  const std::uint32_t result = inner().GetLineControls(handle, controls, flags);
  if (result != MIXER_OK) return result;
  const auto destination = destination_lines_.find(controls->dwLineID);
  if (destination != destination_lines_.end()) {
    const MixerLine& line = destination->second;
    const std::uint32_t type = controls->control.dwControlType;
    MixerControl now;
    if (type == MIXERCONTROL_CONTROLTYPE_MUX) {
      // Kept by destination index, for AfterRecordedSelection and FollowInCallsList to find the
      // list a run may write.
      single_lists_[line.dwDestination] = controls->control;
    } else if (AfterRecordedSelection(handle, line, type, &now)) {
      controls->control = now;
    }
  }
  // Kept for every control handed out, the swapped-in one included, so SetControlDetails knows
  // which writes are volumes to check against MAX_LEVEL.
  types_[controls->control.dwControlID] = controls->control.dwControlType;
  return result;
}

bool DryRunMixer::AfterRecordedSelection(MixerHandle handle,
                                         const MixerLine& line,
                                         std::uint32_t type,
                                         MixerControl* control) {
  const auto list = single_lists_.find(line.dwDestination);
  if (list == single_lists_.end()) return false;
  const auto written = written_.find(list->second.dwControlID);
  if (written == written_.end()) return false;
  std::size_t in_run = 0;
  // in_run starts at 0 and is filled from the items the run last wrote to the list;
  // ControlAfterSelection then gives the control the line has with that item selected.
  SelectedItems(written->second.data(), written->second.size(), &in_run);
  return ControlAfterSelection(inner(), handle, line, in_run, type, *control);
}

std::uint32_t DryRunMixer::GetControlDetails(MixerHandle handle,
                                             MixerControlDetails* details,
                                             std::uint32_t flags) {
  const std::uint32_t result =
      inner().GetControlDetails(handle, details, flags);
  if (result != MIXER_OK) return result;
  auto written = written_.find(details->dwControlID);
  // Recorded items replace the device's only for a read of the same item count; a read of another
  // shape gets the device's own values.
  if (written != written_.end() &&
      written->second.size() == ItemCount(*details)) {
    std::copy(written->second.begin(), written->second.end(),
              details->paDetails);
  }
  return result;
}

std::uint32_t DryRunMixer::SetControlDetails(MixerHandle handle,
                                             const MixerControlDetails* details,
                                             std::uint32_t flags) {
  const std::size_t count = ItemCount(*details);
  if (count == 0) return MIXER_FAILED;

  RecordedWrite write;
  write.control_id = details->dwControlID;
  auto type = types_.find(details->dwControlID);
  if (type != types_.end()) write.control_type = type->second;
  write.after.assign(details->paDetails, details->paDetails + count);

  // What the control holds now, read with the very request to be written:
  // a request the device would not take for a read, it would not take for a
  // write either.
  write.before.assign(count, 0);
  // A copy of the request with its buffer moved to write.before. Reading through this class's own
  // GetControlDetails makes an earlier recorded write the value before: Wave written 7, then 8,
  // records 7 -> 8.
  MixerControlDetails current = *details;
  current.paDetails = write.before.data();
  // (A read and a write of values take the same flags.)
  const std::uint32_t read = GetControlDetails(handle, &current, flags);
  // A volume item of 65536 or more is refused, as is any request the device fails to read. A
  // refused write is recorded but kept out of written_, so later reads still see the earlier
  // items.
  write.refused = read != MIXER_OK ||
                  (write.control_type == MIXERCONTROL_CONTROLTYPE_VOLUME &&
                   std::any_of(write.after.begin(), write.after.end(),
                               [](std::uint32_t v) { return v > MAX_LEVEL; }));
  if (write.refused) {
    writes_.push_back(std::move(write));
    return MIXER_FAILED;
  }
  written_[write.control_id] = write.after;
  const bool single_list = write.control_type == MIXERCONTROL_CONTROLTYPE_MUX;
  // Pushed as a copy, not moved, since FollowInCallsList still reads it.
  writes_.push_back(write);
  if (single_list) FollowInCallsList(handle, write);
  return MIXER_OK;
}

void DryRunMixer::FollowInCallsList(MixerHandle handle,
                                    const RecordedWrite& list_write) {
  // Stops at the first destination whose list was written, or at the first failed query, so one
  // list write implies at most one further write.
  for (const auto& [d, list] : single_lists_) {
    if (list.dwControlID != list_write.control_id) continue;
    MixerLine line;
    MixerControl calls;
    if (!QueryDestination(inner(), handle, d, line) ||
        !ListFollowingSelection(inner(), handle, line, calls)) {
      return;
    }
    RecordedWrite write;
    write.control_id = calls.dwControlID;
    write.control_type = calls.dwControlType;
    write.implied = true;
    // The communications list gets the items the single-select list was given; its before is read
    // through this class, so an earlier implied write shows there.
    write.after = list_write.after;
    write.before.assign(write.after.size(), 0);
    MixerControlDetails current;
    if (!FillDetailsRecord(calls, write.before.data(),
                           static_cast<std::uint32_t>(write.before.size()),
                           current) ||
        ItemCount(current) != write.after.size() ||
        GetControlDetails(handle, &current,
                          MIXER_OBJECTF_HMIXER |
                              MIXER_GETCONTROLDETAILSF_VALUE) != MIXER_OK) {
      return;  // a list that does not follow this one
    }
    types_[write.control_id] = write.control_type;
    written_[write.control_id] = write.after;
    writes_.push_back(std::move(write));
    return;
  }
}

// Keeps each control's first before and its latest after, in the order the controls were first
// written. Records whose items end where they began are dropped: a volume set 100 -> 7 -> 100
// leaves nothing.
std::vector<RecordedWrite> NetChanges(
    const std::vector<RecordedWrite>& writes) {
  std::vector<RecordedWrite> net;
  for (const RecordedWrite& write : writes) {
    if (write.refused) continue;
    const auto same =
        std::find_if(net.begin(), net.end(), [&](const RecordedWrite& n) {
          return n.control_id == write.control_id;
        });
    if (same == net.end()) {
      net.push_back(write);
    } else {
      same->after = write.after;
    }
  }
  net.erase(std::remove_if(
                net.begin(), net.end(),
                [](const RecordedWrite& n) { return n.before == n.after; }),
            net.end());
  return net;
}
