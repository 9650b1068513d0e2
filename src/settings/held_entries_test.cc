/*
 * Tests HeldEntries on small files, comparing the cut, written out as text, with what a run would
 * leave. Section 2 holds programs unless the caller says otherwise.
 */
#include "settings/held_entries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/table_from_text.h"

namespace {

// The cut as text: one "section:name=level/mark" a line, mark one of "-",
// "M", "S", "C", followed by "H" for a held entry.
std::string HeldOf(const std::string& file, int programs_section = 2) {
  const auto table = TableFromText(file);
  auto out = std::make_unique<SettingsTable>();
  const int taken = HeldEntries(*table, programs_section, *out);
  std::string text;
  int count = 0;
  for (int s = 0; s < MAX_SECTIONS; ++s) {
    const SettingsSection& section = out->sections[s];
    // count tallies every printed entry, so the returned total can be checked against the cut.
    for (int k = 0; k < section.count; ++k, ++count) {
      const LineEntry& e = section.entries[k];
      text += std::to_string(s) + ":" + e.name + "=" + e.level + "/" +
              "-MSC"[e.mode] + (e.held ? "H" : "") + "\n";
    }
  }
  EXPECT_EQ(taken, count) << file;
  return text;
}

// In the C case, Speakers keeps its S because only a later S takes it, while Headset's held C
// loses to Dock's later C; Dock itself is left out, as it is no held line.
TEST(HeldEntriesTest, WhatARunWouldLeaveOfTheHeldLines) {
  const struct {
    const char* what;
    const char* file;
    const char* held;
  } cases[] = {
      {"no H holds nothing", "[P]\nSpeakers\n1,S\n[R]\nMic\n2,M\n", ""},
      {"held entries in their sections, the others left out",
       "[P]\nSpeakers\n1,SH\nHeadset\n2\n[R]\nMic\n3,H\n",
       "0:Speakers=1/SH\n1:Mic=3/-H\n"},
      {"every entry of a held line, held or not: muted and default",
       "[P]\nSpeakers\n1,SH\nHeadset\n2\nSpeakers\n1,M\n",
       "0:Speakers=1/SH\n0:Speakers=1/M\n"},
      {"a line of the same name in another section is another line",
       "[P]\nHeadset\n1,H\n[R]\nHeadset\n2\n", "0:Headset=1/-H\n"},
      {"of two S only the last one's default: the held one loses it",
       "[P]\nSpeakers\n1,SH\nHeadset\n2,S\n", "0:Speakers=1/-H\n"},
      {"the last S held keeps it", "[P]\nHeadset\n2,S\nSpeakers\n1,SH\n",
       "0:Speakers=1/SH\n"},
      {"a C loses it to a later C or S, not an S to a later C",
       "[P]\nSpeakers\n1,SH\nHeadset\n2,CH\nDock\n3,C\n",
       "0:Speakers=1/SH\n0:Headset=2/-H\n"},
      {"a held program holds its entries however they send it",
       "[P]\n[R]\n[A]\nPlayer > Headset\n1,H\nPlayer\n2,M\nCall\n3\n",
       "2:Player > Headset=1/-H\n2:Player=2/M\n"},
      {"among devices, \" > \" is part of a name",
       "[P]\nDock > USB\n1,H\nDock\n2\n", "0:Dock > USB=1/-H\n"},
  };
  // In the programs case, "Player > Headset" held holds the line Player, so the unheld "Player
  // 2,M" is kept and Call is left out; among devices, "Dock > USB" is a line of its own, so Dock
  // is left out.
  for (const auto& c : cases) EXPECT_EQ(HeldOf(c.file), c.held) << c.what;
}

}  // namespace
