/*
 * Reads an entry's name as a line of its destination, possibly sent to a device, and spells such a
 * route back into a name. MeaningOf first asks the destination about the whole name. Only when
 * that name is no line does it split at the last " > " and ask about the program part. SpellRoute
 * builds "PROGRAM > DEVICE" and checks that MeaningOf would read it back the same way.
 */
#include "settings/entry_meaning.h"

#include "settings/settings_table.h"

namespace {

constexpr std::string_view kArrow = " > ";

struct Split {
  std::string_view program;
  std::string_view device;
};

// The two parts of `name` at its last " > "; false when it holds none, or
// either part would be empty.
bool SplitAtLastArrow(std::string_view name, Split* split) {
  // rfind picks the last arrow, so "A > B > Headset" splits into "A > B" and "Headset".
  const std::size_t at = name.rfind(kArrow);
  // An arrow at position 0, or one ending the name, would leave an empty part, so " > Headset" and
  // "Player > " do not split.
  if (at == std::string_view::npos || at == 0 ||
      at + kArrow.size() == name.size()) {
    return false;
  }
  split->program = name.substr(0, at);
  split->device = name.substr(at + kArrow.size());
  return true;
}

HeldLine Holds(const EntryDestination& dest, std::string_view name) {
  // A destination with no lookup holds nothing, so only holds_programs decides.
  return dest.holds ? dest.holds(name) : HeldLine::kNone;
}

}  // namespace

EntryMeaning MeaningOf(std::string_view name, const EntryDestination& dest) {
  // A whole name held in any form wins, even one that contains the arrow.
  if (Holds(dest, name) != HeldLine::kNone) return {name, {}, true};
  Split split;
  if (!SplitAtLastArrow(name, &split)) return {name, {}, false};
  switch (Holds(dest, split.program)) {
    case HeldLine::kProgram: return {split.program, split.device, true};
    case HeldLine::kLine: return {name, {}, false};  // a line not sent
    case HeldLine::kNone: break;
  }
  // Among devices the arrow means nothing, so the whole name stands as a line that is not present.
  if (!dest.holds_programs) return {name, {}, false};
  // This is a route to a program that is not playing now: split, but not present.
  return {split.program, split.device, false};
}

EntryMeaning MeaningOf(std::string_view name, bool holds_programs) {
  return MeaningOf(name, EntryDestination{holds_programs, nullptr});
}

RouteSpelling SpellRoute(std::string_view program, std::string_view device,
                         const EntryDestination& dest, std::string* name) {
  *name = std::string(program) + std::string(kArrow) + std::string(device);
  // One byte of NAME_SIZE is left for the terminator; with 63 bytes, 30 + 3 + 30 fits and one more
  // byte is too long.
  if (name->size() > static_cast<std::size_t>(NAME_SIZE - 1)) {
    return RouteSpelling::kTooLong;
  }
  Split split;
  // A device containing " > " moves the last split into the device, so the program would read back
  // differently.
  if (!SplitAtLastArrow(*name, &split) || split.program != program) {
    return RouteSpelling::kSplitsOtherwise;
  }
  // If the whole spelled name is itself a line, MeaningOf would read it as that line rather than
  // as a route.
  if (Holds(dest, *name) != HeldLine::kNone) {
    return RouteSpelling::kNamesAnotherLine;
  }
  return RouteSpelling::kSpelled;
}
