// A mixer that lets reads through to a real one and keeps writes to itself:
// each write is recorded, with the control's items before and after, and
// not performed. A later read of a control written in the same run sees the
// recorded items, so a whole run behaves as it would on the device, and
// nothing on the device changes.
//
// What a recorded selection in a single-select list does beyond the list is
// what the seam's contract says of every mixer (selection_effects.h): a
// destination line that stands for its selected source then has the newly
// selected source's volume and mute, and the destination's communications
// list, where it has one, selects the same item, recorded as an implied
// write.
#ifndef KELVARON_CTL_DRY_RUN_MIXER_H_
#define KELVARON_CTL_DRY_RUN_MIXER_H_

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "mixer/forwarding_mixer.h"

struct RecordedWrite {
  std::uint32_t control_id = 0;
  std::uint32_t control_type = 0;  // 0 when the control was never looked up
  std::vector<std::uint32_t> before;
  std::vector<std::uint32_t> after;
  bool refused = false;  // failed as the device would fail it
  // Not a write of the run but what the device does with the one before it:
  // a destination's communications list selecting what its single-select
  // list was written to select.
  bool implied = false;
};

class DryRunMixer : public ForwardingMixer {
 public:
  explicit DryRunMixer(MixerApi& device) : ForwardingMixer(device) {}

  const std::vector<RecordedWrite>& writes() const { return writes_; }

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

 private:
  // The control of `type` that destination line `line` has once the item
  // the run selected in its single-select list is selected; false when no
  // selection was recorded there, or the line keeps its own controls.
  bool AfterRecordedSelection(MixerHandle handle, const MixerLine& line,
                              std::uint32_t type, MixerControl* control);
  // Records the write that `list_write`, a write to a destination's
  // single-select list, implies for its communications list, if it has one.
  void FollowInCallsList(MixerHandle handle, const RecordedWrite& list_write);

  std::map<std::uint32_t, MixerLine> destination_lines_;  // by line ID
  // Destination index -> its single-select list.
  std::map<std::uint32_t, MixerControl> single_lists_;
  std::map<std::uint32_t, std::uint32_t> types_;  // control ID -> type
  std::map<std::uint32_t, std::vector<std::uint32_t>> written_;
  std::vector<RecordedWrite> writes_;
};

// What a run changes in the end: for each control whose items after the
// last write the device took differ from those before the first, in the
// order of the first writes, one record from the one to the other. Refused
// writes change nothing.
std::vector<RecordedWrite> NetChanges(const std::vector<RecordedWrite>& writes);

#endif  // KELVARON_CTL_DRY_RUN_MIXER_H_
