// The mixer of the platform the program is built for: windows/ (which picks
// the endpoint or the WINMM mixer at run time) or alsa/ defines it; the build
// picks one.
#ifndef KELVARON_MIXER_PLATFORM_MIXER_H_
#define KELVARON_MIXER_PLATFORM_MIXER_H_

#include "mixer/mixer_api.h"

MixerApi& PlatformMixer();

#endif  // KELVARON_MIXER_PLATFORM_MIXER_H_
