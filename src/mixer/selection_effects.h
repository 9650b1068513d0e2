// What a write to a destination's single-select (MUX) list does beyond the
// list itself, as mixer_api.h states it for every backend, for a caller that
// must know it without the device doing it (a dry run): a communications
// list selects the same item, and a line that stands for the selected
// source then has that source's controls.
#ifndef KELVARON_MIXER_SELECTION_EFFECTS_H_
#define KELVARON_MIXER_SELECTION_EFFECTS_H_

#include <cstddef>
#include <cstdint>

#include "mixer/mixer_api.h"

// The communications list of `destination` (a destination line), which a
// write to its MUX list selects the same item in; false where it has none.
bool ListFollowingSelection(MixerApi& mixer, MixerHandle device,
                            const MixerLine& destination, MixerControl& list);

// The control of `type` (a volume or a mute) that `destination` has once
// item `item` of its MUX list is selected, where the line stands for its
// selected source: that source's own. False where the line keeps its own
// controls, or the source has no control of that type.
bool ControlAfterSelection(MixerApi& mixer, MixerHandle device,
                           const MixerLine& destination, std::size_t item,
                           std::uint32_t type, MixerControl& control);

#endif  // KELVARON_MIXER_SELECTION_EFFECTS_H_
