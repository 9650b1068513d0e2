// `kelvaronctl watch`: applies the settings file once, as a kelvaron run
// does, and then again for each device that arrives, the entries that name
// it in its direction's section only.
#ifndef KELVARON_CTL_WATCH_SETTINGS_H_
#define KELVARON_CTL_WATCH_SETTINGS_H_

#include <cstdio>

#include "events/device_events.h"
#include "mixer/mixer_api.h"

// Applies the file at `path` to `mixer` (an endpoint mixer) whole, then for
// each event until kStop: for an arrival, the file read again and cut to the
// entries that name the device in its direction's section (the destination
// line's entries are left out), through the same walk; for the system coming
// back, the whole file again. Writes one line to `out` per application.
// Returns 0.
int WatchSettings(MixerApi& mixer, DeviceEvents& events, const char* path,
                  std::FILE* out);

#endif  // KELVARON_CTL_WATCH_SETTINGS_H_
