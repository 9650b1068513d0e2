#include "ctl/kept_entries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/table_from_text.h"

namespace {

DeviceState Desk() {
  DeviceState state;
  state.destinations.resize(3);
  state.destinations[0].line.name = "Playback";
  state.destinations[0].sources.resize(1);
  state.destinations[0].sources[0].name = "Speakers";
  state.destinations[1].line.name = "Recording";
  state.destinations[2].line.name = "Applications";
  state.destinations[2].holds_programs = true;
  return state;
}

// What the old file names and the desk has not is kept, after the present
// ones, in its section, mark and all; what the desk has is saved anew.
TEST(KeptEntriesTest, KeepsTheAbsentInTheirSections) {
  const std::string saved =
      "[Playback]\nSpeakers\n65535,S\n[Recording]\n[Applications]\n";
  const auto old = TableFromText(
      "[Playback]\n"
      "Dock Speakers\n40000,S\n"
      "Speakers\n1000\n"
      "Playback\n2000\n"
      "[Recording]\n"
      "USB Mic\n300,M\n"
      "[Applications]\n"
      "Discord\n6553\n");
  const KeptEntries kept = KeepAbsentEntries(saved, *old, Desk());
  EXPECT_EQ(kept.text,
            "[Playback]\nSpeakers\n65535,S\nDock Speakers\n40000,S\n"
            "[Recording]\nUSB Mic\n300,M\n"
            "[Applications]\nDiscord\n6553\n");
  EXPECT_EQ(kept.kept,
            (std::vector<std::string>{"\"Dock Speakers\": not present now",
                                      "\"USB Mic\": not present now",
                                      "\"Discord\": not present now"}));
  EXPECT_TRUE(kept.lost.empty());
}

// A section that has no destination now, or no room, cannot keep them:
// each is told.
TEST(KeptEntriesTest, TellsWhatCannotBeKept) {
  std::string saved = "[Playback]\n";
  for (int k = 0; k < MAX_ENTRIES; ++k) saved += "Speakers\n1\n";
  const auto old = TableFromText(
      "[Playback]\nDock\n1\n[Recording]\n[Applications]\n[Fourth]\nX\n2\n");
  const KeptEntries kept = KeepAbsentEntries(saved, *old, Desk());
  EXPECT_EQ(kept.text, saved);
  EXPECT_EQ(kept.lost, (std::vector<std::string>{
                           "\"Dock\": its section already holds 32 entries",
                           "\"X\": its section 3 has no destination now"}));
}

// An old entry that sends a program present now to a device: where the
// device is not present, the program's saved entry keeps sending it there;
// where it is, the device the program plays on now is what counts. An
// absent program's route is kept whole.
TEST(KeptEntriesTest, ARouteToAnAbsentDeviceStaysWithItsProgram) {
  DeviceState desk = Desk();
  desk.destinations[2].sources.resize(2);
  desk.destinations[2].sources[0].name = "Chat";
  desk.destinations[2].sources[1].name = "Player";
  const std::string saved =
      "[Playback]\nSpeakers\n65535,S\n[Recording]\n"
      "[Applications]\nChat\n1000\nPlayer\n2000\n";
  const auto old = TableFromText(
      "[Playback]\n[Recording]\n[Applications]\n"
      "Chat > Headset\n500\n"
      "Player > Speakers\n600\n"
      "Radio > Headset\n700\n");
  const KeptEntries kept = KeepAbsentEntries(saved, *old, desk);
  EXPECT_EQ(kept.text,
            "[Playback]\nSpeakers\n65535,S\n[Recording]\n"
            "[Applications]\nChat > Headset\n1000\nPlayer\n2000\n"
            "Radio > Headset\n700\n");
  EXPECT_EQ(kept.kept, (std::vector<std::string>{
                           "\"Chat > Headset\": its device is not present now",
                           "\"Radio > Headset\": not present now"}));
  EXPECT_TRUE(kept.lost.empty());
}

// Among devices " > " sends nothing: an entry "Speakers > Dock" names a
// device of that whole name, absent, and is kept as written, while the
// present Speakers keeps the entry saved for it.
TEST(KeptEntriesTest, AnArrowAmongDevicesIsPartOfAName) {
  const std::string saved =
      "[Playback]\nSpeakers\n65535,S\n[Recording]\n[Applications]\n";
  const auto old = TableFromText(
      "[Playback]\nSpeakers > Dock\n1000\n[Recording]\n[Applications]\n");
  const KeptEntries kept = KeepAbsentEntries(saved, *old, Desk());
  EXPECT_EQ(kept.text,
            "[Playback]\nSpeakers\n65535,S\nSpeakers > Dock\n1000\n"
            "[Recording]\n[Applications]\n");
  EXPECT_EQ(kept.kept,
            (std::vector<std::string>{"\"Speakers > Dock\": not present now"}));
  EXPECT_TRUE(kept.lost.empty());
}

// A kept route stays kept while its device is absent, even where the
// program plays on another device than the default meanwhile, which the
// fresh entry sends it to.
TEST(KeptEntriesTest, AKeptRouteOutlastsTheDeviceTheProgramPlaysOnNow) {
  DeviceState desk = Desk();
  desk.destinations[0].sources.resize(2);
  desk.destinations[0].sources[1].name = "Headphones";
  desk.destinations[2].sources.resize(1);
  desk.destinations[2].sources[0].name = "Player";
  const std::string saved =
      "[Playback]\nSpeakers\n65535,S\nHeadphones\n100\n[Recording]\n"
      "[Applications]\nPlayer > Headphones\n2000\n";
  const auto old = TableFromText(
      "[Playback]\n[Recording]\n[Applications]\n"
      "Player > Dock Speakers\n500\n");
  const KeptEntries kept = KeepAbsentEntries(saved, *old, desk);
  EXPECT_EQ(kept.text,
            "[Playback]\nSpeakers\n65535,S\nHeadphones\n100\n[Recording]\n"
            "[Applications]\nPlayer > Dock Speakers\n2000\n");
  EXPECT_EQ(kept.kept,
            (std::vector<std::string>{
                "\"Player > Dock Speakers\": its device is not present now"}));
  EXPECT_TRUE(kept.lost.empty());
}

// A save over a file holds what the file held, by what each entry sets,
// and nothing more; an absent held entry is kept with its "H", and a held
// route to an absent device stays held.
TEST(KeptEntriesTest, KeepsTheHeldMarks) {
  DeviceState desk = Desk();
  desk.destinations[1].sources.resize(1);
  desk.destinations[1].sources[0].name = "Microphone";
  desk.destinations[2].sources.resize(2);
  desk.destinations[2].sources[0].name = "Player";
  desk.destinations[2].sources[1].name = "Call";
  const std::string saved =
      "[Playback]\nSpeakers\n65535,S\nSpeakers\n65535,M\n"
      "[Recording]\nMicrophone\n45875\n"
      "[Applications]\nPlayer > Speakers\n30000\nCall\n40000\n";
  const auto old = TableFromText(
      "[Playback]\nSpeakers\n20000,SH\nDock\n1000,CH\n"
      "[Recording]\nMicrophone\n45875,H\nMicrophone\n45875\n"
      "[Applications]\nPlayer > Headset\n1,MH\nCall\n40000,M\n");
  const std::string held = KeepHeldMarks(saved, *old, desk);
  EXPECT_EQ(held,
            "[Playback]\nSpeakers\n65535,SH\nSpeakers\n65535,MH\n"
            "[Recording]\nMicrophone\n45875,H\n"
            "[Applications]\nPlayer > Speakers\n30000,H\nCall\n40000\n");
  EXPECT_EQ(KeepAbsentEntries(held, *old, desk).text,
            "[Playback]\nSpeakers\n65535,SH\nSpeakers\n65535,MH\n"
            "Dock\n1000,CH\n"
            "[Recording]\nMicrophone\n45875,H\n"
            "[Applications]\nPlayer > Headset\n30000,H\nCall\n40000\n");
  // A file without "H" gives none.
  EXPECT_EQ(
      KeepHeldMarks(saved, *TableFromText("[Playback]\nSpeakers\n1,S\n"), desk),
      saved);
}

}  // namespace
