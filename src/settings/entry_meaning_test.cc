#include "settings/entry_meaning.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/settings_table.h"

namespace {

// A destination that holds these lines, programs or not.
EntryDestination Holding(bool programs, std::set<std::string> lines) {
  EntryDestination dest;
  dest.holds_programs = programs;
  dest.holds = [programs, lines](std::string_view name) {
    if (lines.count(std::string(name)) == 0) return HeldLine::kNone;
    return programs && name != "Applications" ? HeldLine::kProgram
                                              : HeldLine::kLine;
  };
  return dest;
}

TEST(EntryMeaning, ReadsANameAsTheWalkCheckSaveAndWatchDo) {
  const EntryDestination devices = Holding(
      false, {"Playback", "Speakers", "Headset", "Headset (2)", "A > B"});
  const EntryDestination programs =
      Holding(true, {"Applications", "Player", "A > B", "A"});
  const EntryDestination no_programs = Holding(true, {});
  struct Case {
    const char* name;
    const EntryDestination* dest;
    const char* line;
    const char* device;
    bool present;
  };
  const Case cases[] = {
      // Plain names.
      {"Speakers", &devices, "Speakers", "", true},
      {"Dock", &devices, "Dock", "", false},
      {"Player", &programs, "Player", "", true},
      // PROGRAM > DEVICE, present or not.
      {"Player > Headset", &programs, "Player", "Headset", true},
      {"Radio > Headset", &programs, "Radio", "Headset", false},
      {"Radio > Headset", &no_programs, "Radio", "Headset", false},
      // A program named "A > B" is named whole; split at the last " > "
      // it is sent; where only "A" plays, "A > B" sends it to B.
      {"A > B", &programs, "A > B", "", true},
      {"A > B > Headset", &programs, "A > B", "Headset", true},
      {"A > B", &no_programs, "A", "B", false},
      // Among devices " > " means nothing, whether its parts are present.
      {"Speakers > Dock", &devices, "Speakers > Dock", "", false},
      {"Dock > Speakers", &devices, "Dock > Speakers", "", false},
      {"A > B", &devices, "A > B", "", true},
      // The destination's own line is not a program to send.
      {"Applications > Headset", &programs, "Applications > Headset", "",
       false},
      // Twins are names like any other.
      {"Headset (2)", &devices, "Headset (2)", "", true},
      {"Headset (3)", &devices, "Headset (3)", "", false},
      {"Player > Headset (2)", &programs, "Player", "Headset (2)", true},
      // Halves that would be empty send nothing.
      {" > Headset", &programs, " > Headset", "", false},
      {"Player > ", &programs, "Player > ", "", false},
      {"Player>Headset", &programs, "Player>Headset", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EntryMeaning meaning = MeaningOf(c.name, *c.dest);
    EXPECT_EQ(std::string(meaning.line), c.line);
    EXPECT_EQ(std::string(meaning.device), c.device);
    EXPECT_EQ(meaning.present, c.present);
  }
}

// A name too long for a name line is read as a destination of its kind
// reads a name it cannot look up.
TEST(EntryMeaning, ReadsANameThatCannotBeLookedUp) {
  const std::string long_route =
      std::string(40, 'p') + " > " + std::string(30, 'd');
  const EntryMeaning sent = MeaningOf(long_route, true);
  EXPECT_EQ(sent.line, std::string(40, 'p'));
  EXPECT_EQ(sent.device, std::string(30, 'd'));
  EXPECT_FALSE(sent.present);
  EXPECT_EQ(MeaningOf(long_route, false).line, long_route);
}

// A route is spelled only where it reads back as itself, within the 63
// bytes a name line holds.
TEST(EntryMeaning, SpellsARouteThatReadsBack) {
  const EntryDestination programs =
      Holding(true, {"Player", "Player > Headset (2)"});
  const std::string program(30, 'p');
  struct Case {
    std::string program;
    std::string device;
    RouteSpelling spelling;
    const char* name;
  };
  const std::string fits(NAME_SIZE - 1 - 33, 'd');  // 30 + 3 + 30 = 63
  const Case cases[] = {
      {"Player", "Headset", RouteSpelling::kSpelled, "Player > Headset"},
      {"Player", "Headset (3)", RouteSpelling::kSpelled,
       "Player > Headset (3)"},
      {program, fits, RouteSpelling::kSpelled, nullptr},
      {program, fits + "d", RouteSpelling::kTooLong, nullptr},
      {"Player", "Dock > Speakers", RouteSpelling::kSplitsOtherwise, nullptr},
      {"Player", "", RouteSpelling::kSplitsOtherwise, nullptr},
      {"Player", "Headset (2)", RouteSpelling::kNamesAnotherLine, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " > " + c.device);
    std::string name;
    EXPECT_EQ(SpellRoute(c.program, c.device, programs, &name), c.spelling);
    EXPECT_EQ(name, c.program + " > " + c.device);
    if (c.name != nullptr) {
      EXPECT_EQ(name, c.name);
    }
    if (c.spelling == RouteSpelling::kSpelled) {
      const EntryMeaning meaning = MeaningOf(name, programs);
      EXPECT_EQ(meaning.line, c.program);
      EXPECT_EQ(meaning.device, c.device);
    }
  }
}

}  // namespace
