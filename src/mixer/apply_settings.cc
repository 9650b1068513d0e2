#include "mixer/apply_settings.h"

#include <cstring>
#include <string_view>

#include "mixer/device_lines.h"
#include "mixer/mixer_codes.h"
#include "mixer/set_line_controls.h"
#include "notice/notice_texts.h"
#include "settings/entry_meaning.h"

namespace {

WalkResult Fatal(NoticeReporter& notices, const char* text) {
  notices.Notice(text);
  return WalkResult::kFatal;
}

// What the mixer held of the walk's writes till now, written, where it
// holds them.
void WriteWhatIsHeld(MixerApi& mixer, MixerHandle device,
                     NoticeReporter& notices) {
  if (mixer.capabilities().held_writes) mixer.WriteHeld(device, notices);
}

enum class Lookup { kFound, kNone, kFailed };

// A line's full name, never read past its field.
std::string_view NameOf(const MixerLine& line) {
  return {line.szName, strnlen(line.szName, sizeof line.szName)};
}

// The first line of destination `d` whose full name is `name`: the
// destination line itself (`index` 0), else its sources in order (`index`
// the source's).
Lookup FindLine(MixerApi& mixer, MixerHandle device, std::uint32_t d,
                const MixerLine& destination, std::string_view name,
                MixerLine& line, std::uint32_t& index) {
  if (name == NameOf(destination)) {
    line = destination;
    index = 0;
    return Lookup::kFound;
  }
  for (std::uint32_t s = 0; s < destination.cConnections; ++s) {
    MixerLine source;
    if (!QuerySource(mixer, device, d, s, source)) return Lookup::kFailed;
    if (name == NameOf(source)) {
      line = source;
      index = s;
      return Lookup::kFound;
    }
  }
  return Lookup::kNone;
}

}  // namespace

WalkResult ApplySettings(MixerApi& mixer, const SettingsTable& table,
                         NoticeReporter& notices, WalkObserver* observer) {
  MixerHandle device = 0;
  MixerCaps caps;
  switch (OpenDeviceZero(mixer, device, caps)) {
    case DeviceOpening::kNoDevice: return Fatal(notices, NOTICE_NO_DEVICE);
    case DeviceOpening::kNotOpened: return Fatal(notices, NOTICE_OPEN);
    case DeviceOpening::kNotDescribed: return Fatal(notices, NOTICE_DESCRIBE);
    case DeviceOpening::kReady: break;
  }

  for (std::uint32_t d = 0; d < caps.cDestinations; ++d) {
    MixerLine destination;
    if (!QueryDestination(mixer, device, d, destination)) {
      // What the entries before asked for is done all the same.
      WriteWhatIsHeld(mixer, device, notices);
      return Fatal(notices, NOTICE_LINE_INFO);
    }
    if (d >= MAX_SECTIONS) continue;  // no section in the table

    const SettingsSection& section = table.sections[d];
    for (std::int32_t k = 0; k < section.count; ++k) {
      const LineEntry& entry = section.entries[k];
      if (observer != nullptr) observer->EntryBegins(d, k);
      const std::string_view name(entry.name, strnlen(entry.name, NAME_SIZE));
      // What the entry names, by the lines of the destination as the mixer
      // has them now. A query that fails ends the lookups.
      MixerLine line;
      std::uint32_t index = 0;
      bool failed = false;
      EntryDestination lines;
      lines.holds_programs =
          (destination.fdwKind & KELVARON_LINEF_PROGRAM) != 0;
      lines.holds = [&](std::string_view whole) {
        if (failed) return HeldLine::kNone;
        switch (FindLine(mixer, device, d, destination, whole, line, index)) {
          case Lookup::kFailed: failed = true; return HeldLine::kNone;
          case Lookup::kNone: return HeldLine::kNone;
          case Lookup::kFound: break;
        }
        return (line.fdwKind & KELVARON_LINEF_PROGRAM) != 0 ? HeldLine::kProgram
                                                            : HeldLine::kLine;
      };
      const EntryMeaning meaning = MeaningOf(name, lines);
      if (failed) {
        WriteWhatIsHeld(mixer, device, notices);
        notices.Notice(NOTICE_LINE_INFO);
        return WalkResult::kStopped;
      }
      if (meaning.present) {
        if (observer != nullptr) observer->EntryMatched(line, meaning);
        // The streams move before they get their level.
        if (!meaning.device.empty()) {
          RouteLine(mixer, device, line, meaning.device, notices);
        }
        SetLineControls(mixer, device, line, LevelOf(entry), entry.mode, index,
                        d, notices);
      }
      if (observer != nullptr) observer->EntryEnds();
    }
    // A program sent to a device then lands where the defaults already
    // are: a server moves the programs that follow the default with it.
    WriteWhatIsHeld(mixer, device, notices);
  }

  if (mixer.Close(device) != MIXER_OK) {
    notices.Notice(NOTICE_CLOSE);
    return WalkResult::kStopped;
  }
  return WalkResult::kDone;
}
