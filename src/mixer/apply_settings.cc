#include "mixer/apply_settings.h"

#include <cstring>

#include "mixer/device_lines.h"
#include "mixer/mixer_codes.h"
#include "mixer/set_line_controls.h"

namespace {

WalkResult Fatal(NoticeReporter& notices, const char* text) {
  notices.Notice(text);
  return WALK_FATAL;
}

}  // namespace

WalkResult ApplySettings(MixerApi& mixer, const SettingsTable& table,
                         NoticeReporter& notices, WalkObserver* observer) {
  MixerHandle device = 0;
  MixerCaps caps;
  switch (OpenDeviceZero(mixer, device, caps)) {
    case DeviceOpening::kNoDevice:
      return Fatal(notices, "mixerGetNumDevs error");
    case DeviceOpening::kNotOpened: return Fatal(notices, "mixerOpen error");
    case DeviceOpening::kNotDescribed:
      return Fatal(notices, "mixerGetDevCaps error");
    case DeviceOpening::kReady: break;
  }

  for (std::uint32_t d = 0; d < caps.cDestinations; ++d) {
    MixerLine destination;
    if (!QueryDestination(mixer, device, d, destination)) {
      // What the entries before asked for is done all the same.
      mixer.FlushWrites(device, notices);
      return Fatal(notices, "mixerGetLineInfo error");
    }
    if (d >= MAX_SECTIONS) continue;  // no section in the table

    const SettingsSection& section = table.sections[d];
    for (std::int32_t k = 0; k < section.count; ++k) {
      const LineEntry& entry = section.entries[k];
      if (observer != nullptr) observer->EntryBegins(d, k);
      if (std::strcmp(entry.name, destination.szName) == 0) {
        if (observer != nullptr) observer->EntryMatched(destination);
        SetLineControls(mixer, device, destination, LevelOf(entry), entry.mode,
                        0, d, notices);
        if (observer != nullptr) observer->EntryEnds();
        continue;
      }
      for (std::uint32_t s = 0; s < destination.cConnections; ++s) {
        MixerLine source;
        if (!QuerySource(mixer, device, d, s, source)) {
          mixer.FlushWrites(device, notices);
          notices.Notice("mixerGetLineInfo error");
          return WALK_STOPPED;
        }
        if (std::strcmp(entry.name, source.szName) == 0) {
          if (observer != nullptr) observer->EntryMatched(source);
          SetLineControls(mixer, device, source, LevelOf(entry), entry.mode, s,
                          d, notices);
          break;
        }
      }
      if (observer != nullptr) observer->EntryEnds();
    }
  }

  mixer.FlushWrites(device, notices);
  if (mixer.Close(device) != MIXER_OK) {
    notices.Notice("mixerClose error");
    return WALK_STOPPED;
  }
  return WALK_DONE;
}
