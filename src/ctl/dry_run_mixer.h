// A mixer that lets reads through to a real one and keeps writes to itself:
// each write is recorded, with the control's items before and after, and
// not performed. A later read of a control written in the same run sees the
// recorded items, so a whole run behaves as it would on the device, and
// nothing on the device changes.
#ifndef KELVARON_CTL_DRY_RUN_MIXER_H_
#define KELVARON_CTL_DRY_RUN_MIXER_H_

#include <cstdint>
#include <map>
#include <vector>

#include "mixer/mixer_api.h"

struct RecordedWrite {
  std::uint32_t control_id = 0;
  std::uint32_t control_type = 0;  // 0 when the control was never looked up
  std::vector<std::uint32_t> before;
  std::vector<std::uint32_t> after;
  bool refused = false;  // failed as the device would fail it
};

class DryRunMixer : public MixerApi {
 public:
  explicit DryRunMixer(MixerApi& device) : device_(device) {}

  const std::vector<RecordedWrite>& writes() const { return writes_; }

  std::uint32_t GetNumDevs() override;
  std::uint32_t Open(std::uint32_t device_id, MixerHandle* handle) override;
  std::uint32_t GetDevCaps(MixerHandle handle, MixerCaps* caps) override;
  std::uint32_t GetLineInfo(MixerHandle handle, MixerLine* line,
                            std::uint32_t flags) override;
  std::uint32_t GetLineControls(MixerHandle handle, MixerLineControls* controls,
                                std::uint32_t flags) override;
  std::uint32_t GetControlDetails(MixerHandle handle,
                                  MixerControlDetails* details,
                                  std::uint32_t flags) override;
  std::uint32_t SetControlDetails(MixerHandle handle,
                                  const MixerControlDetails* details,
                                  std::uint32_t flags) override;
  std::uint32_t Close(MixerHandle handle) override;

 private:
  MixerApi& device_;
  std::map<std::uint32_t, std::uint32_t> types_;  // control ID -> type
  std::map<std::uint32_t, std::vector<std::uint32_t>> written_;
  std::vector<RecordedWrite> writes_;
};

#endif  // KELVARON_CTL_DRY_RUN_MIXER_H_
