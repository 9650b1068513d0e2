// The Linux mixers. KELVARON_MIXER forces one by name.
#include "mixer/platform_mixer.h"

#include <cstdlib>

#include "mixer/alsa/alsa_mixer.h"
#include "mixer/choose_mixer.h"

namespace {

constexpr MixerWay WAYS[] = {{"alsa", AlsaMixer}};

}  // namespace

MixerApi& PlatformMixer() {
  static MixerApi& mixer = ChooseMixer(WAYS, sizeof WAYS / sizeof WAYS[0],
                                       std::getenv("KELVARON_MIXER"));
  return mixer;
}
