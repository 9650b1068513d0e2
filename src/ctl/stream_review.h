// What a run does to each stream of a program whose streams are in
// different states. Such a program's line reads as a summary of them (its
// loudest level; muted only if all are), so what the run changes on the
// line can hide a stream that changes: a muted stream that the program's
// entry unmutes, a quiet one it turns up.
#ifndef KELVARON_CTL_STREAM_REVIEW_H_
#define KELVARON_CTL_STREAM_REVIEW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ctl/device_state.h"
#include "ctl/dry_run_mixer.h"

struct StreamChange {
  int section = 0;
  std::uint32_t line_id = 0;  // the program's line
  // `"Duo" stream 2: volume 10000 -> 60000, mute on -> off`
  std::string text;
};

// The streams that end the run `writes` recorded otherwise than `device`
// had them, on lines whose streams are in different states, in the order of
// the device.
std::vector<StreamChange> StreamChanges(
    const DeviceState& device, const std::vector<RecordedWrite>& writes);

#endif  // KELVARON_CTL_STREAM_REVIEW_H_
