// The mixer of the platform the program is built for: linux/ (the sound
// server's endpoints or ALSA) or windows/ (Core Audio's endpoints or WINMM)
// defines it, picking one at run time; the build picks the folder.
#ifndef KELVARON_MIXER_PLATFORM_MIXER_H_
#define KELVARON_MIXER_PLATFORM_MIXER_H_

#include <memory>

#include "mixer/endpoints/endpoint_model.h"
#include "mixer/mixer_api.h"

MixerApi& PlatformMixer();

// Whether `kelvaronctl watch` can go through the endpoint mixer: not when
// KELVARON_MIXER forces another mixer, nor where the endpoints cannot be
// reached at all (Windows without its endpoint API). On Linux a sound server
// that does not answer yet does not count: watch waits for it.
bool EndpointsForWatching();

// For a program that applies settings again and again (kelvaronctl watch),
// where PlatformMixer() is the endpoint mixer: a mixer over the same
// endpoints for one apply, the whole device when `arrival` is null,
// else the view for the arrival of that endpoint (endpoint_mixer.h). Every
// wait for the sound system while it lives, however many, is within one
// bound (apply_bound.h): on Linux the waits are left when it runs out, on
// Windows the call that hangs is left to its thread
// (windows/bounded_endpoint_system.h).
std::unique_ptr<MixerApi> PlatformApplyMixer(const EndpointLine* arrival);

#endif  // KELVARON_MIXER_PLATFORM_MIXER_H_
