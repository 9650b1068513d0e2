/*
 * Tells, without writing, what a MUX selection changes beyond its own list. It finds the
 * destination's communications list, and the volume or mute of the selected source when the
 * destination stands for that source.
 */
#include "mixer/selection_effects.h"

#include "mixer/control_values.h"
#include "mixer/device_lines.h"
#include "mixer/mixer_codes.h"

bool ListFollowingSelection(MixerApi& mixer, MixerHandle device,
                            const MixerLine& destination, MixerControl& list) {
  return FindControl(mixer, device, destination,
                     KELVARON_CONTROLTYPE_COMMUNICATIONS, list);
}

bool ControlAfterSelection(MixerApi& mixer, MixerHandle device,
                           const MixerLine& destination, std::size_t item,
                           std::uint32_t type, MixerControl& control) {
  // An item at or past the destination's connection count has no source to query.
  if ((destination.fdwKind & KELVARON_LINEF_SELECTED_SOURCE) == 0 ||
      (type != MIXERCONTROL_CONTROLTYPE_VOLUME &&
       type != MIXERCONTROL_CONTROLTYPE_MUTE) ||
      item >= destination.cConnections) {
    return false;
  }
  MixerLine source;
  return QuerySource(mixer, device, destination.dwDestination,
                     static_cast<std::uint32_t>(item), source) &&
         FindControl(mixer, device, source, type, control);
}
