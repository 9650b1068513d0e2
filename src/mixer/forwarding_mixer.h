// A mixer that wraps another and passes every call to it, with the other's
// capabilities; a mixer that intercepts some calls (a dry run, a count of
// writes) derives from it and overrides just those.
#ifndef KELVARON_MIXER_FORWARDING_MIXER_H_
#define KELVARON_MIXER_FORWARDING_MIXER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mixer/mixer_api.h"

// Every call and query goes straight to the wrapped mixer, so a derived class changes behaviour
// only in the methods it overrides.
class ForwardingMixer : public MixerApi {
 public:
  explicit ForwardingMixer(MixerApi& inner) : inner_(inner) {
    // Capabilities are taken from the wrapped mixer once, at construction, so callers of the
    // wrapper see the same ones.
    capabilities_ = inner.capabilities();
  }

  std::uint32_t GetNumDevs() override { return inner_.GetNumDevs(); }
  std::uint32_t Open(std::uint32_t device_id, MixerHandle* handle) override {
    return inner_.Open(device_id, handle);
  }
  std::uint32_t GetDevCaps(MixerHandle handle, MixerCaps* caps) override {
    return inner_.GetDevCaps(handle, caps);
  }
  std::uint32_t GetLineInfo(MixerHandle handle, MixerLine* line,
                            std::uint32_t flags) override {
    return inner_.GetLineInfo(handle, line, flags);
  }
  std::uint32_t GetLineControls(MixerHandle handle, MixerLineControls* controls,
                                std::uint32_t flags) override {
    return inner_.GetLineControls(handle, controls, flags);
  }
  std::uint32_t GetControlDetails(MixerHandle handle,
                                  MixerControlDetails* details,
                                  std::uint32_t flags) override {
    return inner_.GetControlDetails(handle, details, flags);
  }
  std::uint32_t SetControlDetails(MixerHandle handle,
                                  const MixerControlDetails* details,
                                  std::uint32_t flags) override {
    return inner_.SetControlDetails(handle, details, flags);
  }
  std::uint32_t Close(MixerHandle handle) override {
    return inner_.Close(handle);
  }
  // Held writes and the unanswered state are passed on too, so a wrapper reports what the wrapped
  // mixer did, not state of its own.
  void WriteHeld(MixerHandle handle, NoticeReporter& notices) override {
    inner_.WriteHeld(handle, notices);
  }
  bool Unanswered() const override { return inner_.Unanswered(); }
  bool LastingIds(
      std::vector<std::map<std::string, std::string>>* ids) override {
    return inner_.LastingIds(ids);
  }

 protected:
  // Lets a derived class still reach the wrapped mixer from the calls it overrides.
  MixerApi& inner() { return inner_; }

 private:
  // Held by reference: the wrapped mixer must outlive this one.
  MixerApi& inner_;
};

#endif  // KELVARON_MIXER_FORWARDING_MIXER_H_
