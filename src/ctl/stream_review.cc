/*
 * Lists, for every source line whose streams differ in level or mute, each stream that the
 * recorded run leaves in another state. Final picks the value the run last wrote to the line's
 * volume or mute control. StreamChanges compares that value with each stream and builds one
 * readable change per stream.
 */
#include "ctl/stream_review.h"

#include <algorithm>
#include <optional>

#include "ctl/quoted_name.h"

namespace {

// The item the run leaves on `control`: the last write it made to it that
// the device took; none where it wrote it none.
std::optional<std::uint32_t> Final(const ControlState& control,
                                   const std::vector<RecordedWrite>& writes) {
  if (!control.present) return std::nullopt;
  // The writes are searched newest first, so the last write the device accepted wins. Refused
  // writes and writes that carry no items are skipped.
  for (auto w = writes.rbegin(); w != writes.rend(); ++w) {
    if (!w->refused && w->control_id == control.control.dwControlID &&
        !w->after.empty()) {
      return w->after[0];
    }
  }
  return std::nullopt;
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

std::vector<StreamChange> StreamChanges(
    const DeviceState& device, const std::vector<RecordedWrite>& writes) {
  std::vector<StreamChange> changes;
  for (std::size_t d = 0; d < device.destinations.size(); ++d) {
    for (const LineState& line : device.destinations[d].sources) {
      const std::vector<LineState::Stream> streams = line.stream_states();
      // A line with no streams, or with all streams equal, is skipped: its line state already
      // shows what the run does.
      const bool uneven =
          std::any_of(streams.begin(), streams.end(), [&](const auto& s) {
            return s.level != streams[0].level || s.muted != streams[0].muted;
          });
      if (!uneven) continue;
      const std::optional<std::uint32_t> level = Final(line.volume, writes);
      const std::optional<std::uint32_t> mute = Final(line.mute, writes);
      for (std::size_t i = 0; i < streams.size(); ++i) {
        std::string text;
        // For example, with streams at 10000 and 60000 and a final level of 60000, only stream 1
        // gets "volume 10000 -> 60000".
        if (level && *level != streams[i].level) {
          text = "volume " + std::to_string(streams[i].level) + " -> " +
                 std::to_string(*level);
        }
        if (mute && (*mute != 0) != streams[i].muted) {
          text += std::string(text.empty() ? "" : ", ") + "mute " +
                  OnOff(streams[i].muted) + " -> " + OnOff(*mute != 0);
        }
        if (text.empty()) continue;
        // Streams are numbered from 1, and `section` is the destination's index.
        changes.push_back({static_cast<int>(d), line.line_id,
                           Quoted(line.name) + " stream " +
                               std::to_string(i + 1) + ": " + text});
      }
    }
  }
  return changes;
}
