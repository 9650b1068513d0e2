// What a run would do with a settings file, told line by line without
// changing the device: the file is read by the loader and the walk runs
// through a DryRunMixer, so the report comes from the code of a run.
#ifndef KELVARON_CTL_CHECK_SETTINGS_H_
#define KELVARON_CTL_CHECK_SETTINGS_H_

#include <string>

#include "mixer/mixer_api.h"

struct CheckReport {
  // One line each, "FILE:LINE: what" (or "FILE: what" where no line of the
  // file is concerned), in the order of the file, then a summary line.
  std::string text;
  // A run would do exactly what the file says, and show no notice.
  bool clean = false;
};

// Reports, for each entry, the line it sets and what changes (from -> to);
// an entry that names no line, with the nearest names the device has; the
// ways the file is read otherwise than it seems to mean (warnings); and the
// notices a run would show. Section `programs_section` (-1: none) is the
// destination of the programs playing sound (the endpoint mixer's
// "Applications"), which come and go: an entry there that names no line is
// a note that it waits for its program, not a warning.
CheckReport CheckSettings(MixerApi& mixer, const char* path,
                          int programs_section = -1);

#endif  // KELVARON_CTL_CHECK_SETTINGS_H_
