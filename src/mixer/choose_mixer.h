// The choice among a platform's mixers. Each platform lists the ways it can
// reach a mixer, best first (platform_mixer.cc in windows/ or linux/); this
// walks that list the same way everywhere.
#ifndef KELVARON_MIXER_CHOOSE_MIXER_H_
#define KELVARON_MIXER_CHOOSE_MIXER_H_

#include <cstddef>

#include "mixer/mixer_api.h"

// One way to reach a mixer.
struct MixerWay {
  const char* name;      // what KELVARON_MIXER says to force it, lower case
  MixerApi& (*reach)();  // the mixer, made on first use and kept
};

// The mixer named by `forced` (any case), whether or not it has a device;
// otherwise the first of `ways` with a device, asked in order; the last
// when none has, without asking it. `forced` may be null, and a value that
// names no way counts as none. The mixer chosen keeps what asking it opened,
// for the run that follows.
MixerApi& ChooseMixer(const MixerWay* ways, std::size_t count,
                      const char* forced);

// The way of `ways` that `forced` (any case, or null) names; null when it
// names none.
const MixerWay* ForcedMixerWay(const MixerWay* ways, std::size_t count,
                               const char* forced);

#endif  // KELVARON_MIXER_CHOOSE_MIXER_H_
