// The Linux mixers: the sound server's devices through the endpoint mixer
// when a server answers (PulseAudio, or PipeWire through pipewire-pulse),
// else ALSA. KELVARON_MIXER forces one: "endpoints" or "alsa".
#include "mixer/platform_mixer.h"

#include <cstdlib>

#include "mixer/alsa/alsa_mixer.h"
#include "mixer/choose_mixer.h"
#include "mixer/endpoints/endpoint_mixer.h"
#include "mixer/pulse/pulse_system.h"

namespace {

// Connecting is the test: the connection stays for the run that follows.
MixerApi& Endpoints() {
  static PulseSystem system;
  static EndpointMixer mixer(system);
  return mixer;
}

constexpr MixerWay WAYS[] = {{"endpoints", Endpoints}, {"alsa", AlsaMixer}};

}  // namespace

MixerApi& PlatformMixer() {
  static MixerApi& mixer = ChooseMixer(WAYS, sizeof WAYS / sizeof WAYS[0],
                                       std::getenv("KELVARON_MIXER"));
  return mixer;
}
