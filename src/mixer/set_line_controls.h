// Gives one mixer line the state that one settings entry asks for.
#ifndef KELVARON_MIXER_SET_LINE_CONTROLS_H_
#define KELVARON_MIXER_SET_LINE_CONTROLS_H_

#include <cstdint>
#include <string_view>

#include "mixer/mixer_api.h"
#include "notice/notice_reporter.h"
#include "settings/settings_table.h"

// Writes, in this order: the line's volume (`level`, as an unsigned control
// value); its mute state (muted for MODE_MUTE); and its item `list_index` in
// the selection list of destination `dest_index` (selected for MODE_SELECT).
// A multiple-select list gets this item set or cleared and the others kept;
// where the destination has none, an entry marked "S" selects this item alone
// in its single-select list. An entry marked "C" selects this item alone in
// the destination's communications list and leaves its other lists as they
// are; where the destination has no communications list, it is written as an
// entry without a mark. A line without a mute control, or a destination
// without a multiple-select list for an entry not marked "S", is passed over
// silently; every other failure is told by a notice to `notices`, and the steps
// that follow it are not taken.
void SetLineControls(MixerApi& mixer, MixerHandle device, const MixerLine& line,
                     std::int32_t level, LineMode mode,
                     std::uint32_t list_index, std::uint32_t dest_index,
                     NoticeReporter& notices);

// Sends `line` to the source of destination 0 (a playback device) whose full
// name is `target`, by selecting that item alone in the line's route list.
// A line without a route list, and a target that no source is named, are
// passed over silently; a refused write, or a destination 0 that cannot be
// queried, is told by a notice to `notices`.
void RouteLine(MixerApi& mixer, MixerHandle device, const MixerLine& line,
               std::string_view target, NoticeReporter& notices);

#endif  // KELVARON_MIXER_SET_LINE_CONTROLS_H_
