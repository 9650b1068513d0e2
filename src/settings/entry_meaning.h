// What an entry's name line means: which line of its destination it sets,
// and which device it sends that line to. One rule, asked by every reader
// of entries (the walk, check, save's kept entries and name lines, watch's
// arrivals), so that they never read a name two ways:
//  - a name that a line of the destination has whole is that line's, " > "
//    or not: a program may be named "A > B";
//  - else "PROGRAM > DEVICE", split at its last " > " (so "A > B > Headset"
//    sends the program "A > B"), names a program and the device it is sent
//    to, where the destination holds programs;
//  - anywhere else " > " means nothing: "Speakers > Dock" among devices
//    names a device of that whole name, present or not.
// Twins are lines like any other: "Headset (2)" is a whole name, and so is
// the device of "Player > Headset (2)".
#ifndef KELVARON_SETTINGS_ENTRY_MEANING_H_
#define KELVARON_SETTINGS_ENTRY_MEANING_H_

#include <functional>
#include <string>
#include <string_view>

// What a destination holds under a whole name now.
enum class HeldLine {
  kNone,     // no line of that name
  kLine,     // a line (a device, a destination's own line)
  kProgram,  // a program, which an entry may send to a device
};

// A destination of entries, as far as their meaning goes.
struct EntryDestination {
  // Its sources are programs (playing; recording), which entries name as
  // "PROGRAM > DEVICE" as well: what a name that no line has means.
  bool holds_programs = false;
  // What it holds under a whole name; nullptr: nothing.
  std::function<HeldLine(std::string_view)> holds;
};

struct EntryMeaning {
  std::string_view line;    // the name of the line it sets
  std::string_view device;  // the device it sends that line to; empty: none
  bool present = false;     // the destination holds that line now
};

// What `name` means in `dest`. The parts point into `name`. `dest.holds` is
// asked for the whole name, then, only where that is no line, for the
// program of the split.
EntryMeaning MeaningOf(std::string_view name, const EntryDestination& dest);

// What a name that no line has means in a destination of programs, or of
// devices: for a name that cannot be looked up (one too long for a name
// line, or an arrival's filter that knows only the arriving line).
EntryMeaning MeaningOf(std::string_view name, bool holds_programs);

// How a name line spells "send program `program` to `device`".
enum class RouteSpelling {
  kSpelled,           // the name line reads back as that
  kTooLong,           // longer than the 63 bytes a name line holds
  kSplitsOtherwise,   // it would split elsewhere (the device's name holds
                      // " > "), or a part is empty
  kNamesAnotherLine,  // a line of the destination has that whole name
};

// The name line "PROGRAM > DEVICE" that sends `program`, a program of
// `dest`, to `device`, in `*name`, with whether it reads back as that.
RouteSpelling SpellRoute(std::string_view program, std::string_view device,
                         const EntryDestination& dest, std::string* name);

#endif  // KELVARON_SETTINGS_ENTRY_MEANING_H_
