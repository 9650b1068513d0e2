/*
 * Implements the mixer calls over a device's table. Each open device is owned in open_, and its
 * handle is the device's own address, which Find matches on every call. Capability, line and
 * control queries are answered from the table alone. Details requests first pass Resolve, which
 * checks their shape against the named control before ReadControl or WriteControl reaches the
 * backend. Writes to the three single-select types are reduced to one chosen index and go through
 * SelectItem. Close takes the device off the open list, writes what the backend held, then hands
 * the device to CloseDevice.
 */
#include "mixer/table_mixer.h"

#include <cstdio>
#include <utility>

#include "mixer/line_ids.h"
#include "mixer/mixer_codes.h"
#include "mixer/single_select.h"
#include "notice/notice_reporter.h"
#include "notice/show_error.h"

namespace {

// The notices of writes held until a close that no walk reported on.
class ShownNotices final : public NoticeReporter {
 public:
  // Each notice goes to the process-wide error presenter as soon as it arrives.
  void Notice(const char* text) override { ShowError(text); }
};

// Calls `visit(line, source)` for every line of the table, each destination's
// own line before its sources, until it returns true; true when it did.
template <typename Visit>
bool ForEachLine(const MixerTable& table, Visit visit) {
  // The search follows table order, so FindLine and FindControl return the first match: with a
  // duplicate identifier, the earlier destination wins, and within it the destination's own line
  // wins over its sources.
  for (std::size_t d = 0; d < table.destinations.size(); ++d) {
    const TableDestination& dest = table.destinations[d];
    // The destination's own line is passed with source kDestinationLine (-1), so a TablePlace
    // built from it leads LineAt back to dest.line.
    if (visit(dest.line, d, kDestinationLine)) return true;
    for (std::size_t s = 0; s < dest.sources.size(); ++s) {
      if (visit(dest.sources[s], d, static_cast<std::ptrdiff_t>(s))) {
        return true;
      }
    }
  }
  // An empty table, or one where no visit matched, ends here.
  return false;
}

// Returns nullptr when no line has `line_id`.
const TableLine* FindLine(const MixerTable& table, std::uint32_t line_id) {
  const TableLine* found = nullptr;
  ForEachLine(table, [&](const TableLine& line, std::size_t, std::ptrdiff_t) {
    if (line.id != line_id) return false;
    found = &line;
    return true;
  });
  return found;
}

// On a match, `*place` gets destination, source and control index: the second control of
// destination 0's third source gives {0, 2, 1}. When nothing matches, `*place` is left untouched
// and false is returned.
bool FindControl(const MixerTable& table, std::uint32_t control_id,
                 TablePlace* place) {
  return ForEachLine(
      table, [&](const TableLine& line, std::size_t d, std::ptrdiff_t s) {
        for (std::size_t i = 0; i < line.controls.size(); ++i) {
          if (line.controls[i].id == control_id) {
            *place = {d, s, i};
            return true;
          }
        }
        return false;
      });
}

}  // namespace

// There are no bounds checks, so `place` must come from FindControl on this same table.
const TableControl& ControlAt(const MixerTable& table,
                              const TablePlace& place) {
  return LineAt(table.destinations, place).controls[place.index];
}

// The Device lives on the heap, so its address stays the same when the unique_ptr moves into
// open_. The handle therefore stays valid until Close.
std::uint32_t TableMixer::Open(std::uint32_t device_id, MixerHandle* handle) {
  std::unique_ptr<Device> device = OpenDevice(device_id);
  if (device == nullptr) return MIXER_FAILED;
  *handle = reinterpret_cast<MixerHandle>(device.get());
  open_.push_back(std::move(device));
  return MIXER_OK;
}

std::uint32_t TableMixer::GetDevCaps(MixerHandle handle, MixerCaps* caps) {
  const Device* device = Find(handle);
  if (device == nullptr || caps == nullptr) return MIXER_FAILED;
  // Only the destination count is filled in.
  caps->cDestinations =
      static_cast<std::uint32_t>(device->table.destinations.size());
  return MIXER_OK;
}

std::uint32_t TableMixer::GetLineInfo(MixerHandle handle, MixerLine* line,
                                      std::uint32_t flags) {
  const Device* device = Find(handle);
  if (device == nullptr || line == nullptr ||
      line->dwDestination >= device->table.destinations.size()) {
    return MIXER_FAILED;
  }
  const TableDestination& dest =
      device->table.destinations[line->dwDestination];
  std::uint32_t slot = 0;
  // Slot 0 is the destination's own line and slot n is sources[n - 1]: a slot of 3 reads
  // dest.sources[2].
  if (!SlotOfQuery(*line, flags, dest.sources.size(), &slot)) {
    return MIXER_FAILED;
  }
  const TableLine& found = slot == 0 ? dest.line : dest.sources[slot - 1];
  line->dwLineID = found.id;
  // Only a destination line reports connections, which equal its source count. Source lines report
  // 0.
  line->cConnections =
      slot == 0 ? static_cast<std::uint32_t>(dest.sources.size()) : 0;
  line->cControls = static_cast<std::uint32_t>(found.controls.size());
  line->fdwKind = found.kind;
  // snprintf cuts a long name to fit szName and always ends it with a terminator.
  std::snprintf(line->szName, sizeof line->szName, "%s", found.name.c_str());
  return MIXER_OK;
}

std::uint32_t TableMixer::GetLineControls(MixerHandle handle,
                                          MixerLineControls* controls,
                                          std::uint32_t flags) {
  const Device* device = Find(handle);
  // Only the lookup of one control by type is answered. Any other query kind fails.
  if (device == nullptr || controls == nullptr ||
      (flags & QUERY_MASK) != MIXER_GETLINECONTROLSF_ONEBYTYPE) {
    return MIXER_FAILED;
  }
  const TableLine* line = FindLine(device->table, controls->dwLineID);
  if (line == nullptr) return MIXER_FAILED;
  // If the line has several controls of the type, the first one is returned.
  for (const TableControl& control : line->controls) {
    if (control.type == controls->dwControlType) {
      controls->control = {control.id, control.type, control.items};
      return MIXER_OK;
    }
  }
  return MIXER_FAILED;
}

std::uint32_t TableMixer::GetControlDetails(MixerHandle handle,
                                            MixerControlDetails* details,
                                            std::uint32_t) {
  TablePlace place;
  const TableControl* control = nullptr;
  Device* device = Resolve(handle, details, &place, &control);
  if (device == nullptr) return MIXER_FAILED;
  // The backend reads max(1, items) values straight into the caller's buffer.
  return ReadControl(*device, place, details->paDetails) ? MIXER_OK
                                                         : MIXER_FAILED;
}

std::uint32_t TableMixer::SetControlDetails(MixerHandle handle,
                                            const MixerControlDetails* details,
                                            std::uint32_t) {
  TablePlace place;
  const TableControl* control = nullptr;
  Device* device = Resolve(handle, details, &place, &control);
  if (device == nullptr) return MIXER_FAILED;
  bool written = false;
  // Items of the three single-select types never reach WriteControl as the caller gave them. With
  // {0, 5, 0}, chosen is 1 and the default SelectItem writes {0, 1, 0}. With {0, 0, 0} or {1, 1,
  // 0}, the write fails before the backend is asked.
  if (control->type == MIXERCONTROL_CONTROLTYPE_MUX ||
      control->type == KELVARON_CONTROLTYPE_COMMUNICATIONS ||
      control->type == KELVARON_CONTROLTYPE_ROUTE) {
    std::size_t chosen = 0;
    written = OneSelected(details->paDetails, control->items, &chosen) &&
              SelectItem(*device, place, chosen);
  } else {
    written = WriteControl(*device, place, details->paDetails);
  }
  return written ? MIXER_OK : MIXER_FAILED;
}

bool TableMixer::SelectItem(Device& device, const TablePlace& place,
                            std::size_t chosen) {
  // `chosen` is below `items`, because OneSelected only succeeds on a nonzero item within the
  // count. Rebuilding the list turns any nonzero choice into exactly 1.
  std::vector<std::uint32_t> items(ControlAt(device.table, place).items, 0);
  items[chosen] = 1;
  return WriteControl(device, place, items.data());
}

std::uint32_t TableMixer::Close(MixerHandle handle) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (reinterpret_cast<MixerHandle>(it->get()) == handle) {
      // The device is taken off open_ before the held writes, so Find no longer returns it. The
      // held writes still reach a live device, and CloseDevice comes last.
      std::unique_ptr<Device> device = std::move(*it);
      open_.erase(it);
      ShownNotices shown;
      WriteHeldOf(*device, shown);
      CloseDevice(std::move(device));
      return MIXER_OK;
    }
  }
  return MIXER_FAILED;
}

void TableMixer::WriteHeld(MixerHandle handle, NoticeReporter& notices) {
  // An unknown handle does nothing.
  if (Device* device = Find(handle)) WriteHeldOf(*device, notices);
}

TableMixer::Device* TableMixer::Find(MixerHandle handle) const {
  for (const auto& device : open_) {
    if (reinterpret_cast<MixerHandle>(device.get()) == handle) {
      return device.get();
    }
  }
  return nullptr;
}

TableMixer::Device* TableMixer::Resolve(MixerHandle handle,
                                        const MixerControlDetails* details,
                                        TablePlace* place,
                                        const TableControl** control) const {
  Device* device = Find(handle);
  // The checks are: one channel, 4-byte items, an item buffer, and a control identifier found in
  // this device's table.
  if (device == nullptr || details == nullptr ||
      details->paDetails == nullptr || details->cChannels != 1 ||
      details->cbDetails != sizeof(std::uint32_t) ||
      !FindControl(device->table, details->dwControlID, place)) {
    return nullptr;
  }
  *control = &ControlAt(device->table, *place);
  // The item count must equal the control's exactly: a list of 3 needs 3, and a control with items
  // 0 needs 0. `*place` and `*control` may already be filled when this returns nullptr.
  return details->cMultipleItems == (*control)->items ? device : nullptr;
}
