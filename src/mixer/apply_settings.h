// The walk: applies a SettingsTable to mixer device 0.
#ifndef KELVARON_MIXER_APPLY_SETTINGS_H_
#define KELVARON_MIXER_APPLY_SETTINGS_H_

#include "mixer/mixer_api.h"
#include "notice/notice_reporter.h"
#include "settings/entry_meaning.h"
#include "settings/settings_table.h"

enum class WalkResult {
  kFatal,    // no device, or it could not be opened, described or its
             // destination queried; the device is left open and the process
             // is to end with status 1
  kStopped,  // a source line could not be queried (the rest of the walk is
             // skipped and the device left open), or the device could not
             // be closed
  kDone,     // every destination visited, the device closed
};

// Told which entry the walk is applying, for a tool that reports on a run:
// every mixer call and notice between EntryBegins and EntryEnds belongs to
// that entry.
class WalkObserver {
 public:
  virtual ~WalkObserver() = default;
  virtual void EntryBegins(std::uint32_t section, std::int32_t entry) = 0;
  // The entry names `line` (as `meaning` reads it: the device it sends the
  // line to, if any) and is about to be written to it.
  virtual void EntryMatched(const MixerLine& line,
                            const EntryMeaning& meaning) = 0;
  // Called whether or not the entry matched a line, unless the walk stopped.
  virtual void EntryEnds() = 0;
};

// Opens device 0 and visits its destinations in order; destination d takes
// the entries of section d (destinations past the table take none). What
// an entry names is MeaningOf's answer (settings/entry_meaning.h), each line
// looked up by its full name: the destination line itself, else its sources
// in order, the first that has it. A program (KELVARON_LINEF_PROGRAM) that an
// entry sends to a device is first sent to the playback device of that name
// (RouteLine), then given the entry's level and mark. An entry that
// names no line is passed over. What a mixer holds of a destination's
// writes (MixerApi::WriteHeld) is written once its entries are done,
// before the next destination's: the defaults a file sets are in place
// before a program is sent to a device. Every failure is told by a notice
// to `notices`. `observer`, when given, is told of each entry.
WalkResult ApplySettings(MixerApi& mixer, const SettingsTable& table,
                         NoticeReporter& notices,
                         WalkObserver* observer = nullptr);

#endif  // KELVARON_MIXER_APPLY_SETTINGS_H_
