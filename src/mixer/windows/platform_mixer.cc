// The Windows mixers: the endpoint volume API where it can be reached
// (Vista and later), else the legacy WINMM mixer. On Vista and later the
// legacy mixer only reaches the calling program's own audio session, which
// ends with the run; the endpoints keep what is written to them.
// KELVARON_MIXER forces one: "endpoints" or "winmm".
#include "mixer/platform_mixer.h"

#include <windows.h>

#include "mixer/apply_bound.h"
#include "mixer/choose_mixer.h"
#include "mixer/core_audio/core_audio_system.h"
#include "mixer/endpoints/endpoint_mixer.h"
#include "mixer/endpoints/twin_numbers_file.h"
#include "mixer/windows/bounded_endpoint_system.h"
#include "mixer/winmm/winmm_mixer.h"

namespace {

CoreAudioSystem& CoreAudio() {
  static CoreAudioSystem system(ComCoreAudioFactory());
  return system;
}

// The twins' numbers, kept in the user's state for every program.
TwinNumbersFile& Twins() {
  static TwinNumbersFile file(TwinNumbersFolder());
  return file;
}

// Creating the enumerator is the test: it stays for the run that follows.
MixerApi& Endpoints() {
  static EndpointMixer mixer(CoreAudio(), nullptr, &Twins());
  return mixer;
}

// KELVARON_MIXER, or null when it is unset or longer than any way's name.
const char* Forced() {
  static char value[16];
  const DWORD length =
      GetEnvironmentVariableA("KELVARON_MIXER", value, sizeof value);
  return length == 0 || length >= sizeof value ? nullptr : value;
}

constexpr MixerWay WAYS[] = {{"endpoints", Endpoints}, {"winmm", WinmmMixer}};

// The bound on one apply: its system, made before its mixer, which stands
// on it, and ended after it is gone.
struct ApplyBound {
  BoundedEndpointSystem system{
      [] {
        return std::unique_ptr<EndpointSystem>(
            std::make_unique<CoreAudioSystem>(ComCoreAudioFactory()));
      },
      APPLY_BOUND};
};

// One apply (apply_bound.h): a Core Audio call that hangs ends it within
// the bound, and the program runs on.
class BoundedApplyMixer : private ApplyBound, public EndpointMixer {
 public:
  explicit BoundedApplyMixer(const EndpointLine* arrival)
      : EndpointMixer(ApplyBound::system, arrival, &Twins()) {}
};

}  // namespace

MixerApi& PlatformMixer() {
  static MixerApi& mixer =
      ChooseMixer(WAYS, sizeof WAYS / sizeof WAYS[0], Forced());
  return mixer;
}

// The endpoint mixer when it is the one chosen: forced, or found.
bool EndpointsForWatching() { return &PlatformMixer() == &Endpoints(); }

std::unique_ptr<MixerApi> PlatformApplyMixer(const EndpointLine* arrival) {
  return std::make_unique<BoundedApplyMixer>(arrival);
}
