// The state of mixer device 0 as a run sees it: its destinations in order,
// each with its own line and its source lines, and the current items of the
// controls the walk uses (volume, mute, and the destination's selection and
// communications lists). Read through the seam alone, like a run.
#ifndef KELVARON_CTL_DEVICE_STATE_H_
#define KELVARON_CTL_DEVICE_STATE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mixer/mixer_api.h"
#include "settings/entry_meaning.h"

struct ControlState {
  bool present = false;
  MixerControl control;
  std::vector<std::uint32_t> items;  // max(1, cMultipleItems) of them
};

struct LineState {
  std::string name;
  std::uint32_t line_id = 0;
  std::uint32_t c_controls = 0;
  ControlState volume;
  ControlState mute;
  // A program's streams, each its level and mute (mixer_codes.h), where
  // the line tells them apart.
  ControlState streams;
  // The device a program's streams play on or record from (mixer_codes.h),
  // where they can be sent to another: a source of destination 0, or of
  // destination 1 for a program recording.
  ControlState route;
  bool recording = false;  // a program recording (KELVARON_LINEF_RECORDING)

  bool muted() const { return mute.present && mute.items[0] != 0; }
  // The streams' states, one pair each, where there are several.
  struct Stream {
    std::uint32_t level;
    bool muted;
  };
  std::vector<Stream> stream_states() const;
};

struct DestinationState {
  LineState line;
  ControlState multiple_list;  // MIXER: several sources at once
  ControlState single_list;    // MUX: one source
  // The source for calls (the endpoint mixer's default communications
  // device, on Windows), where the destination has such a list.
  ControlState communications_list;
  std::vector<LineState> sources;
  // The source whose device the destination's own line is, where the line
  // stands for the source selected in its single-select list (the endpoint
  // mixer's "Playback" and "Recording": the default device). -1 where the
  // line is a line of its own (the legacy mixers), or stands for no device.
  std::ptrdiff_t line_stands_for = -1;
  // Its single-select list picks the default device (the endpoint mixer's
  // "Playback" and "Recording"), as the line's flags say: a person knows
  // its items as the default rather than as selected.
  bool list_picks_default = false;
  // Its sources come and go (devices, programs): a name none of them has
  // now may be one's later.
  bool sources_come_and_go = false;
  // Its sources are programs playing sound, not devices.
  bool holds_programs = false;

  // The list a run sets: the multiple-select one where there is one, else
  // the single-select one; nullptr when there is neither.
  const ControlState* list() const;
  bool list_is_multiple() const { return multiple_list.present; }
  // Whether item `index` of that list exists and is selected.
  bool selected(std::size_t index) const;
};

struct DeviceState {
  std::vector<DestinationState> destinations;
};

// The lines of `dest` as entries name them (settings/entry_meaning.h), by
// their whole names; a source of a destination of programs is a program.
// `dest` must outlive the result.
EntryDestination EntryDestinationOf(const DestinationState& dest);

// Whether the sources of any of its destinations come and go.
bool SourcesComeAndGo(const DeviceState& state);

// The playback device (a source of destination 0) that every stream of
// `line` plays on, as its route list reads; nullptr when the line has no
// route list, or its streams play on several devices or an unknown one.
const LineState* RoutedTo(const DeviceState& state, const LineState& line);

// Opens device 0, reads its state and closes it. False when the device or a
// line or control on it cannot be read; `error` then says what failed.
bool ReadDeviceState(MixerApi& mixer, DeviceState& state, std::string& error);

// `state` as a person reads it: where a destination's line stands for the
// device selected in its list (the endpoint mixer lists the default first),
// the sources by name, their items in the lists with them, so that which
// device is the default is marked and never moves one.
DeviceState DevicesByName(const DeviceState& state);

#endif  // KELVARON_CTL_DEVICE_STATE_H_
