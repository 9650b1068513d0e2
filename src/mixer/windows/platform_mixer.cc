// The Windows mixer: the endpoint volume API where it can be reached
// (Vista and later), else the legacy WINMM mixer. On Vista and later the
// legacy mixer only reaches the calling program's own audio session, which
// ends with the run; the endpoints keep what is written to them.
//
// The environment variable KELVARON_MIXER forces a backend: "winmm" or
// "endpoints" (any case). Forced onto a system without the endpoint API, the
// endpoint backend reports no mixer device.
#include "mixer/platform_mixer.h"

#include <windows.h>

#include <string>

#include "mixer/endpoints/core_audio_system.h"
#include "mixer/endpoints/endpoint_mixer.h"
#include "mixer/winmm/winmm_mixer.h"

namespace {

enum class Choice { kAny, kWinmm, kEndpoints };

Choice Forced() {
  // Room for the longest value it takes; a longer one is none of them.
  char value[16];
  const DWORD length =
      GetEnvironmentVariableA("KELVARON_MIXER", value, sizeof value);
  if (length == 0 || length >= sizeof value) return Choice::kAny;
  std::string lower(value, length);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "winmm") return Choice::kWinmm;
  if (lower == "endpoints") return Choice::kEndpoints;
  return Choice::kAny;
}

MixerApi& Choose() {
  const Choice choice = Forced();
  if (choice == Choice::kWinmm) return WinmmMixer();
  static CoreAudioSystem system(ComCoreAudioFactory());
  static EndpointMixer endpoints(system);
  // Creating the enumerator is the test: it stays for the run that follows.
  if (choice == Choice::kEndpoints || endpoints.GetNumDevs() > 0) {
    return endpoints;
  }
  return WinmmMixer();
}

}  // namespace

MixerApi& PlatformMixer() {
  static MixerApi& mixer = Choose();
  return mixer;
}
