// What a run would do with a settings file, told line by line without
// changing the device: the file is read by the loader and the walk runs
// through a DryRunMixer, so the report comes from the code of a run.
#ifndef KELVARON_CTL_CHECK_SETTINGS_H_
#define KELVARON_CTL_CHECK_SETTINGS_H_

#include <string>

#include "ctl/device_state.h"
#include "mixer/mixer_api.h"

struct CheckReport {
  // One line each, "FILE:LINE: what" (or "FILE: what" where no line of the
  // file is concerned), in the order of the file, then a summary line.
  std::string text;
  // A run would do exactly what the file says, and show no notice.
  bool clean = false;
};

// How the check reads an entry that names no line.
struct CheckedMixer {
  // The sources come and go (devices, programs): an entry that names none
  // present now may name one that comes later.
  bool sources_come_and_go = false;
  // The destination of the programs playing sound; -1: none.
  int programs_section = -1;
};

// What `state`'s lines say of the device (mixer_codes.h's line flags).
CheckedMixer CheckedMixerOf(const DeviceState& state);

// Reports, for each entry, the line it sets and what changes (from -> to);
// an entry that names no line: on a mixer whose sources come and go a note
// that it is not present now, or a warning that names the present one it
// nearly spells; elsewhere a warning with the nearest names the device has;
// the ways the file is read otherwise than it seems to mean (warnings); and
// the notices a run would show.
CheckReport CheckSettings(MixerApi& mixer, const char* path,
                          const CheckedMixer& checked = {});

// The report of a check that cannot reach the device (a sound server that
// does not answer): the ways the file is read, and `why` as a warning; what
// a run would change is not known.
CheckReport CheckFileAlone(const char* path, const std::string& why);

#endif  // KELVARON_CTL_CHECK_SETTINGS_H_
