/*
 * Moves one control's items between the device and a ControlValues buffer. FindControl fetches the
 * control by type. RecordFor sizes the buffer and builds the details record through
 * FillDetailsRecord, and ReadValues or WriteValues hand that record to the mixer. The record
 * points into `values.items`, so it is built and used within one expression, with nothing resizing
 * the vector in between.
 */
#include "mixer/control_values.h"

#include <algorithm>

#include "mixer/mixer_codes.h"

namespace {

// The record for `values`, sized to `control`; false when it does not fit.
bool RecordFor(const MixerControl& control, ControlValues& values,
               MixerControlDetails& details) {
  // Zeroed first, so every failure below leaves `count` at zero.
  values.count = 0;
  // A control with no items still carries one value: cMultipleItems 0 gives 1, and 4 gives 4.
  const std::uint32_t count =
      std::max<std::uint32_t>(1, control.cMultipleItems);
  // Checked before the resize, so a count a driver reports falsely never gets memory.
  if (count > MAX_CONTROL_ITEMS) return false;
  values.items.resize(count);
  if (!FillDetailsRecord(control, values.items.data(), count, details)) {
    return false;
  }
  values.count = count;
  return true;
}

}  // namespace

bool FindControl(MixerApi& mixer, MixerHandle device, const MixerLine& line,
                 std::uint32_t type, MixerControl& control) {
  MixerLineControls lookup;
  lookup.dwLineID = line.dwLineID;
  lookup.dwControlType = type;
  // The lookup returns its one control in `lookup.control`, which is copied out on success.
  lookup.cControls = line.cControls;
  if (mixer.GetLineControls(device, &lookup,
                            MIXER_OBJECTF_HMIXER |
                                MIXER_GETLINECONTROLSF_ONEBYTYPE) != MIXER_OK) {
    return false;
  }
  control = lookup.control;
  return true;
}

bool FillDetailsRecord(const MixerControl& control, std::uint32_t* items,
                       std::uint32_t capacity, MixerControlDetails& details) {
  if (std::max<std::uint32_t>(1, control.cMultipleItems) > capacity) {
    return false;
  }
  details.dwControlID = control.dwControlID;
  details.cChannels = 1;
  details.cMultipleItems = control.cMultipleItems;
  // Each item is one 32-bit value on one channel, matching the vector's element type.
  details.cbDetails = sizeof(std::uint32_t);
  details.paDetails = items;
  return true;
}

bool ReadValues(MixerApi& mixer, MixerHandle device,
                const MixerControl& control, ControlValues& values) {
  MixerControlDetails details;
  return RecordFor(control, values, details) &&
         mixer.GetControlDetails(
             device, &details,
             MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) == MIXER_OK;
}

bool WriteValues(MixerApi& mixer, MixerHandle device,
                 const MixerControl& control, ControlValues& values) {
  MixerControlDetails details;
  // For a write, the resize keeps the items the caller already filled up to the control's count,
  // and any added ones start at zero.
  return RecordFor(control, values, details) &&
         mixer.SetControlDetails(
             device, &details,
             MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) == MIXER_OK;
}
