// The mixer operations over ALSA's simple mixer interface (alsa-lib): the
// "default" control device, then each card.
#ifndef KELVARON_MIXER_ALSA_ALSA_MIXER_H_
#define KELVARON_MIXER_ALSA_ALSA_MIXER_H_

#include "mixer/mixer_api.h"

MixerApi& AlsaMixer();

#endif  // KELVARON_MIXER_ALSA_ALSA_MIXER_H_
