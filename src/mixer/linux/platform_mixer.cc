// The Linux mixers: the sound server's devices through the endpoint mixer
// when a server answers (PulseAudio, or PipeWire through pipewire-pulse),
// else ALSA. KELVARON_MIXER forces one: "endpoints" or "alsa".
#include "mixer/platform_mixer.h"

#include <cstdlib>

#include "mixer/alsa/alsa_mixer.h"
#include "mixer/apply_bound.h"
#include "mixer/bounded_wait.h"
#include "mixer/choose_mixer.h"
#include "mixer/endpoints/endpoint_mixer.h"
#include "mixer/endpoints/twin_numbers_file.h"
#include "mixer/pulse/pulse_system.h"

namespace {

PulseSystem& Server() {
  static PulseSystem system;
  return system;
}

// The twins' numbers, kept in the user's state for every program.
TwinNumbersFile& Twins() {
  static TwinNumbersFile file(TwinNumbersFolder());
  return file;
}

// Connecting is the test: the connection stays for the run that follows.
MixerApi& Endpoints() {
  static EndpointMixer mixer(Server(), nullptr, &Twins());
  return mixer;
}

constexpr MixerWay WAYS[] = {{"endpoints", Endpoints}, {"alsa", AlsaMixer}};

// The bound on one apply, opened before its mixer is made and ended after
// it is gone.
struct ApplyBound {
  BoundedWait wait{nullptr, APPLY_BOUND};
};

// One apply (apply_bound.h): every wait for the server nests in its bound.
// Each apply connects anew, once the last one's connection is closed: a
// new client gets the server's whole present view (PipeWire keeps one per
// client, brought up to date on its own), so one that a device or stream
// arrived on is never asked before it knows of it. So a watch has at most
// two connections at once, its events' and one apply's.
class BoundedApplyMixer : private ApplyBound, public EndpointMixer {
 public:
  explicit BoundedApplyMixer(const EndpointLine* arrival)
      : EndpointMixer(Server(), arrival, &Twins()) {}
};

}  // namespace

MixerApi& PlatformMixer() {
  static MixerApi& mixer = ChooseMixer(WAYS, sizeof WAYS / sizeof WAYS[0],
                                       std::getenv("KELVARON_MIXER"));
  return mixer;
}

// A server that does not answer yet is waited for.
bool EndpointsForWatching() {
  const MixerWay* forced = ForcedMixerWay(WAYS, sizeof WAYS / sizeof WAYS[0],
                                          std::getenv("KELVARON_MIXER"));
  return forced == nullptr || forced->reach == Endpoints;
}

std::unique_ptr<MixerApi> PlatformApplyMixer(const EndpointLine* arrival) {
  return std::make_unique<BoundedApplyMixer>(arrival);
}
