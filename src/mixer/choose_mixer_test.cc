/*
 * Checks ChooseMixer against two counted mixers through one table of cases. Each case resets both
 * mixers, sets the first one's device count, and checks which mixer was chosen and how often each
 * was asked.
 */
#include "mixer/choose_mixer.h"

#include <gtest/gtest.h>

#include "mixer/line_ids.h"

namespace {

// A mixer that has `devices` devices, and counts how often it was asked.
class CountedMixer : public MixerApi {
 public:
  std::uint32_t devices = 0;
  int asked = 0;

  std::uint32_t GetNumDevs() override {
    ++asked;
    return devices;
  }
  // Every method but GetNumDevs only fails: the choice asks a mixer nothing but its count.
  std::uint32_t Open(std::uint32_t, MixerHandle*) override {
    return MIXER_FAILED;
  }
  std::uint32_t GetDevCaps(MixerHandle, MixerCaps*) override {
    return MIXER_FAILED;
  }
  std::uint32_t GetLineInfo(MixerHandle, MixerLine*, std::uint32_t) override {
    return MIXER_FAILED;
  }
  std::uint32_t GetLineControls(MixerHandle, MixerLineControls*,
                                std::uint32_t) override {
    return MIXER_FAILED;
  }
  std::uint32_t GetControlDetails(MixerHandle, MixerControlDetails*,
                                  std::uint32_t) override {
    return MIXER_FAILED;
  }
  std::uint32_t SetControlDetails(MixerHandle, const MixerControlDetails*,
                                  std::uint32_t) override {
    return MIXER_FAILED;
  }
  std::uint32_t Close(MixerHandle) override { return MIXER_FAILED; }
};

// Globals, because a MixerWay's reach is a plain function pointer that cannot capture. First and
// Last hand out these two objects.
CountedMixer first;
CountedMixer last;
MixerApi& First() { return first; }
MixerApi& Last() { return last; }
// The order matters: "endpoints" is asked first and "alsa" is the unasked fallback.
constexpr MixerWay WAYS[] = {{"endpoints", First}, {"alsa", Last}};

TEST(ChooseMixerTest, ForcedByNameElseTheFirstWithADeviceElseTheLast) {
  struct Case {
    const char* forced;
    std::uint32_t first_devices;
    const MixerApi* chosen;
    int first_asked, last_asked;
  };
  // The "pulse" and "" cases name no way, so the choice runs as if unset. The first is then chosen
  // when it has a device and the last when it has none, and in both cases the first is asked once.
  const Case cases[] = {
      {nullptr, 1, &first, 1, 0},
      {nullptr, 0, &last, 1, 0},  // the last is not asked
      {"ALSA", 1, &last, 0, 0},
      {"Endpoints", 0, &first, 0, 0},  // forced, with no device
      {"pulse", 0, &last, 1, 0},       // names no way: as unset
      {"", 1, &first, 1, 0},
  };
  for (const Case& c : cases) {
    // Fresh mixers for each case, so the `asked` counts start from zero.
    first = CountedMixer();
    last = CountedMixer();
    first.devices = c.first_devices;
    // The last always has a device. When it is chosen unforced, that comes from its place in the
    // list, not from its count.
    last.devices = 1;
    MixerApi& chosen = ChooseMixer(WAYS, 2, c.forced);
    const char* context = c.forced == nullptr ? "(unset)" : c.forced;
    EXPECT_EQ(&chosen, c.chosen) << context;
    EXPECT_EQ(first.asked, c.first_asked) << context;
    EXPECT_EQ(last.asked, c.last_asked) << context;
  }
}

}  // namespace
