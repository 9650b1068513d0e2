// The mixer operations over WINMM, the legacy mixer of every Windows.
#ifndef KELVARON_MIXER_WINMM_WINMM_MIXER_H_
#define KELVARON_MIXER_WINMM_WINMM_MIXER_H_

#include "mixer/mixer_api.h"

MixerApi& WinmmMixer();

#endif  // KELVARON_MIXER_WINMM_WINMM_MIXER_H_
