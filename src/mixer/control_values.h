// Reading and writing one control's items through the seam: the control
// lookup and the details record that the writer and kelvaronctl share.
#ifndef KELVARON_MIXER_CONTROL_VALUES_H_
#define KELVARON_MIXER_CONTROL_VALUES_H_

#include <cstdint>
#include <vector>

#include "mixer/line_ids.h"
#include "mixer/mixer_api.h"

// Most items a control may hold for the writer to read and write it: two
// for each line a destination can number (a program's streams control
// holds a pair for each stream), far past what a system holds, so that a
// driver reporting a count it does not have is not given memory for it. A
// control reporting more is treated as one whose value cannot be read or
// written.
constexpr std::uint32_t MAX_CONTROL_ITEMS = 2 * LINE_STRIDE;

// The items of one control, as read from or to be written to the device:
// `count` of them, sized by the read or write.
struct ControlValues {
  std::uint32_t count = 0;
  std::vector<std::uint32_t> items;
};

// Looks up the control of `type` on `line`. False when it has none.
bool FindControl(MixerApi& mixer, MixerHandle device, const MixerLine& line,
                 std::uint32_t type, MixerControl& control);

// Fills `details` with the record for `control`'s items, one channel of
// `count` items at `items`, where count is max(1, cMultipleItems). False
// (and `details` untouched) when that is more than `capacity`.
bool FillDetailsRecord(const MixerControl& control, std::uint32_t* items,
                       std::uint32_t capacity, MixerControlDetails& details);

// Reads `control`'s items into `values`. False when they do not fit
// MAX_CONTROL_ITEMS (then `values` holds none) or the device refuses.
// `values.items` is sized to the control, keeping what it held up to that.
bool ReadValues(MixerApi& mixer, MixerHandle device,
                const MixerControl& control, ControlValues& values);

// Writes `values` to `control`. False when its items do not fit
// MAX_CONTROL_ITEMS (then `values` holds none) or the device refuses.
bool WriteValues(MixerApi& mixer, MixerHandle device,
                 const MixerControl& control, ControlValues& values);

#endif  // KELVARON_MIXER_CONTROL_VALUES_H_
