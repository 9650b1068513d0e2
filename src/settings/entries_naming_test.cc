/*
 * Tests that EntriesNaming picks one section's entries for an exact name, in file order with level
 * and mark kept, and takes nothing for a section index outside the table.
 */
#include "settings/entries_naming.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/table_from_text.h"

namespace {

// "Headset" appears twice in Playback and once in Recording, so a pick from section 0 must give
// two entries and leave section 1 empty.
constexpr char FILE_TEXT[] =
    "[Playback]\n"
    "Playback\n1000\n"
    "Headset\n2000,S\n"
    "Speakers\n3000\n"
    "Headset\n4000,M\n"
    "[Recording]\n"
    "Recording\n5000\n"
    "Headset\n6000,S\n";

TEST(EntriesNamingTest, TakesOneSectionsEntriesForTheNameInFileOrder) {
  const auto table = TableFromText(FILE_TEXT);
  auto out = std::make_unique<SettingsTable>();
  EXPECT_EQ(EntriesNaming(*table, 0, "Headset", *out), 2);
  const SettingsSection& playback = out->sections[0];
  ASSERT_EQ(playback.count, 2);
  EXPECT_STREQ(playback.entries[0].level, "2000");
  // The mark S on 2000 reads as MODE_SELECT, and the M on 4000 as MODE_MUTE.
  EXPECT_EQ(playback.entries[0].mode, MODE_SELECT);
  EXPECT_STREQ(playback.entries[1].level, "4000");
  EXPECT_EQ(playback.entries[1].mode, MODE_MUTE);
  // The other direction's entries for the same name stay out.
  for (int s = 1; s < MAX_SECTIONS; ++s) EXPECT_EQ(out->sections[s].count, 0);
}

TEST(EntriesNamingTest, NamesMustMatchWhole) {
  const auto table = TableFromText(FILE_TEXT);
  // A prefix, a trailing space, a different case and the empty name each match nothing.
  for (const char* name : {"Head", "Headset ", "headset", ""}) {
    auto out = std::make_unique<SettingsTable>();
    EXPECT_EQ(EntriesNaming(*table, 0, name, *out), 0) << name;
  }
}

TEST(EntriesNamingTest, ASectionPastTheTableGivesNothing) {
  const auto table = TableFromText(FILE_TEXT);
  auto out = std::make_unique<SettingsTable>();
  // MAX_SECTIONS and -1 lie just outside the valid indexes 0 to MAX_SECTIONS - 1.
  EXPECT_EQ(EntriesNaming(*table, MAX_SECTIONS, "Headset", *out), 0);
  EXPECT_EQ(EntriesNaming(*table, -1, "Headset", *out), 0);
}

}  // namespace
