// The device as a run sees it, for a person writing a settings file.
#ifndef KELVARON_CTL_LIST_MIXER_H_
#define KELVARON_CTL_LIST_MIXER_H_

#include <map>
#include <string>
#include <vector>

#include "ctl/device_state.h"

// For each destination, its index and name; then its own line and its
// sources, each with its index, its name in quotes (spelled as a settings
// file must spell it, without the quotes), its volume on the file's scale,
// its mute, whether it is selected in the destination's list, and whether it
// is the one for calls (where the destination has a communications list),
// and for a program, the playback device its streams play on (where they
// all play on one that is known).
// Columns line up on a terminal, whatever characters the names hold. The
// sources are in the order of DevicesByName. With `ids` (by destination,
// then source name), each source that has one gets a second line with it:
// the identity the system keeps for the device; a name of `ids` that no
// source has (a twin's, kept for a device not present now) is listed after
// the sources as "absent", with the identity of the device it is kept for.
std::string ListMixer(
    const DeviceState& state,
    const std::vector<std::map<std::string, std::string>>* ids = nullptr);

#endif  // KELVARON_CTL_LIST_MIXER_H_
