// A settings file that gives the device the state it has now, when kelvaron
// applies it.
#ifndef KELVARON_CTL_SAVE_SETTINGS_H_
#define KELVARON_CTL_SAVE_SETTINGS_H_

#include <string>
#include <vector>

#include "ctl/device_state.h"
#include "mixer/mixer_api.h"

struct SavedSettings {
  std::string text;
  // One message for each part of the state the file cannot hold; the file
  // holds the rest.
  std::vector<std::string> unwritable;
  // One message for each program whose streams are in different states:
  // its one entry gives them all the same.
  std::vector<std::string> evened;
  // One message for each line whose volume is past 100 % (where the
  // system allows more), which the file gives the loudest level it holds.
  std::vector<std::string> lowered;
};

// One section per destination (up to the table's sections): each line with
// its level, "M" when muted and "S" where its item is selected in the
// destination's list. Where the destination's own line is a line of its own
// (the legacy mixers) it comes first, then each source; where it only stands
// for the selected source (the endpoint mixer's default device) it gets no
// entry, the sources come in the order of DevicesByName, the source
// selected in the communications list (the default communications device),
// where it is another, gets "C" after the "S" entry, and a muted source with
// "S" or "C" gets that entry and then one with "M". A program whose streams
// all play on one playback device other than the default is written
// "PROGRAM > DEVICE", where the name line can hold that.
SavedSettings SaveSettings(const DeviceState& state);

// Runs `text` through the loader and the walk against `mixer` without
// writing to it. Empty when the run would change nothing and show no
// notice; else what it would do.
std::vector<std::string> ChangesOfARun(MixerApi& mixer,
                                       const std::string& text);

#endif  // KELVARON_CTL_SAVE_SETTINGS_H_
