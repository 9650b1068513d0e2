// For the tests of kelvaronctl, on the simulated mixer and on the ALSA test
// card alike: a mixer that counts what reaches it, a way to change every
// control of a device, and a run of settings text.
#ifndef KELVARON_SUPPORT_CTL_TEST_SUPPORT_H_
#define KELVARON_SUPPORT_CTL_TEST_SUPPORT_H_

#include <string>

#include "mixer/forwarding_mixer.h"

// Passes every call to a real mixer and counts the writes.
class CountingMixer : public ForwardingMixer {
 public:
  explicit CountingMixer(MixerApi& device) : ForwardingMixer(device) {}
  int writes() const { return writes_; }

  std::uint32_t SetControlDetails(MixerHandle handle,
                                  const MixerControlDetails* details,
                                  std::uint32_t flags) override {
    ++writes_;
    return ForwardingMixer::SetControlDetails(handle, details, flags);
  }

 private:
  int writes_ = 0;
};

// Gives every volume, mute and selection list of device 0 another value
// through the seam (a communications list another item than the new one of
// its single-select list); false when the device does not take it.
bool ChangeEveryControl(MixerApi& mixer);

// The device's state as `kelvaronctl list` shows it.
std::string StateText(MixerApi& mixer);

// Loads `text` and applies it as a run does; the exit status a run gives.
int ApplyText(MixerApi& mixer, const std::string& text);

#endif  // KELVARON_SUPPORT_CTL_TEST_SUPPORT_H_
