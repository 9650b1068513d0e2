#include "mixer/set_line_controls.h"

#include <algorithm>

#include "mixer/control_values.h"
#include "mixer/device_lines.h"
#include "mixer/mixer_codes.h"
#include "notice/notice_texts.h"

namespace {

void SetAll(ControlValues& values, std::uint32_t value) {
  std::fill_n(values.items.begin(), values.count, value);
}

// The destination's multiple-select list: this line's item set for
// MODE_SELECT, cleared otherwise, every other item kept as read.
void WriteMultipleSelect(MixerApi& mixer, MixerHandle device,
                         const MixerControl& list, LineMode mode,
                         std::uint32_t list_index, NoticeReporter& notices) {
  ControlValues values;
  if (!ReadValues(mixer, device, list, values)) {
    // Without the other items' state, writing would change lines the
    // settings never named.
    notices.Notice(NOTICE_READ);
    return;
  }
  if (list_index >= values.count) return;  // the list has no item for it
  values.items[list_index] = mode == MODE_SELECT ? 1 : 0;
  if (!WriteValues(mixer, device, list, values)) {
    notices.Notice(NOTICE_WRITE);
  }
}

// A single-select list of the destination (its MUX list, or its
// communications list): this line's item alone selected.
// Its two notices are spelled "eror": those are the texts users and their
// scripts know, kept letter for letter.
void WriteSingleSelect(MixerApi& mixer, MixerHandle device,
                       const MixerControl& list, std::uint32_t list_index,
                       NoticeReporter& notices) {
  ControlValues values;
  if (!ReadValues(mixer, device, list, values)) {
    // What is written does not depend on what was read.
    notices.Notice(NOTICE_READ_SINGLE_SELECT);
  }
  if (list_index >= values.count) return;  // the list has no item for it
  SetAll(values, 0);
  values.items[list_index] = 1;
  if (!WriteValues(mixer, device, list, values)) {
    notices.Notice(NOTICE_WRITE_SINGLE_SELECT);
  }
}

}  // namespace

void SetLineControls(MixerApi& mixer, MixerHandle device, const MixerLine& line,
                     std::int32_t level, LineMode mode,
                     std::uint32_t list_index, std::uint32_t dest_index,
                     NoticeReporter& notices) {
  MixerControl volume;
  if (!FindControl(mixer, device, line, MIXERCONTROL_CONTROLTYPE_VOLUME,
                   volume)) {
    notices.Notice(NOTICE_LINE_CONTROLS);
    return;
  }
  ControlValues values;
  if (!ReadValues(mixer, device, volume, values)) {
    notices.Notice(NOTICE_READ);
    return;
  }
  MixerLine destination;
  if (!QueryDestination(mixer, device, dest_index, destination)) {
    notices.Notice(NOTICE_LINE_INFO);
    return;
  }
  SetAll(values, static_cast<std::uint32_t>(level));
  if (!WriteValues(mixer, device, volume, values)) {
    notices.Notice(NOTICE_WRITE);
    return;
  }

  MixerControl mute;
  if (FindControl(mixer, device, line, MIXERCONTROL_CONTROLTYPE_MUTE, mute)) {
    if (!ReadValues(mixer, device, mute, values)) {
      // The value written does not depend on what was read.
      notices.Notice(NOTICE_READ);
    }
    SetAll(values, mode == MODE_MUTE ? 1 : 0);
    if (!WriteValues(mixer, device, mute, values)) {
      notices.Notice(NOTICE_WRITE);
      return;
    }
  }

  // The destination may have changed with the writes above; if it cannot be
  // queried again, its first record still serves.
  if (!QueryDestination(mixer, device, dest_index, destination)) {
    notices.Notice(NOTICE_LINE_INFO);
  }

  MixerControl list;
  // "C" picks the line in the destination's communications list, where it
  // has one; elsewhere the entry goes on as one without a mark.
  if (mode == MODE_COMMUNICATIONS &&
      FindControl(mixer, device, destination,
                  KELVARON_CONTROLTYPE_COMMUNICATIONS, list)) {
    WriteSingleSelect(mixer, device, list, list_index, notices);
    return;
  }
  if (FindControl(mixer, device, destination, MIXERCONTROL_CONTROLTYPE_MIXER,
                  list)) {
    WriteMultipleSelect(mixer, device, list, mode, list_index, notices);
    return;
  }
  if (mode != MODE_SELECT) return;
  if (!FindControl(mixer, device, destination, MIXERCONTROL_CONTROLTYPE_MUX,
                   list)) {
    notices.Notice(NOTICE_LINE_CONTROLS);
    return;
  }
  WriteSingleSelect(mixer, device, list, list_index, notices);
}

void RouteLine(MixerApi& mixer, MixerHandle device, const MixerLine& line,
               std::string_view target, NoticeReporter& notices) {
  MixerControl route;
  if (!FindControl(mixer, device, line, KELVARON_CONTROLTYPE_ROUTE, route)) {
    return;  // a line that cannot be sent anywhere
  }
  // A program playing is sent to a playback device, one recording to a
  // recording device.
  const std::uint32_t devices =
      (line.fdwKind & KELVARON_LINEF_RECORDING) != 0 ? 1 : 0;
  MixerLine destination;
  if (!QueryDestination(mixer, device, devices, destination)) {
    notices.Notice(NOTICE_LINE_INFO);
    return;
  }
  for (std::uint32_t s = 0; s < destination.cConnections; ++s) {
    MixerLine source;
    if (!QuerySource(mixer, device, devices, s, source)) {
      notices.Notice(NOTICE_LINE_INFO);
      return;
    }
    if (target != source.szName) continue;
    // The list has an item per source; one it lacks cannot be chosen.
    if (s >= route.cMultipleItems || s >= MAX_CONTROL_ITEMS) return;
    ControlValues values;
    values.items.assign(route.cMultipleItems, 0);
    values.items[s] = 1;  // the others stay 0
    if (!WriteValues(mixer, device, route, values)) {
      notices.Notice(NOTICE_WRITE);
    }
    return;
  }
}
