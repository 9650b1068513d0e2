/*
 * Tests that saving a simulated mixer writes the expected settings text, that applying that text
 * after every control has changed brings back the same state and the same text, and that each
 * state the format cannot hold is reported while the rest is still written. Each case builds a
 * device with a Shape function, reads it through Save and compares the fields of SavedSettings.
 * ChangesOfARun is checked to report nothing for a file that matches the device, and to report
 * notices and changed controls while leaving the mixer as it was.
 */
#include "ctl/save_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/ctl_test_support.h"
#include "support/show_error_recorder.h"
#include "support/simulated_mixer.h"

namespace {

// A failed read fails the test and shows the reader's error, but SaveSettings still runs on
// whatever state was read.
SavedSettings Save(MixerApi& mixer) {
  DeviceState state;
  std::string error;
  EXPECT_TRUE(ReadDeviceState(mixer, state, error)) << error;
  return SaveSettings(state);
}

using Shape = std::function<void(SimulatedMixer&)>;

// Playback with a multiple-select list: a muted destination line, a muted
// source, sources selected, a name with blanks around it, a source without
// a mute, one with no controls at all (nothing to save), an empty name.
void MultipleSelect(SimulatedMixer& m) {
  // The list's three items go with the first three sources in order: Wave is item 0, CD Audio item
  // 1, Line In item 2. The expected text therefore marks CD Audio and Line In "S", and marks Wave
  // "M" because it is muted and not selected.
  m.AddDestination("Speakers", {Volume(40000), Mute(1), MixerList({0, 1, 1})});
  m.AddSource(0, "Wave", {Volume(30000), Mute(1)});
  m.AddSource(0, "CD Audio", {Volume(20000), Mute(0)});
  m.AddSource(0, " Line In ", {Volume(100)});
  m.AddSource(0, "Beep");
  m.AddSource(0, "", {Volume(7)});
}

// Recording with a single-select list and a line of each kind.
void SingleSelect(SimulatedMixer& m) {
  // MuxList({0, 0, 1}) selects item 2, Stereo Mix. It is unmuted, so it can carry the selection,
  // while Mic is muted.
  m.AddDestination("Recording", {Volume(5000), MuxList({0, 0, 1})});
  m.AddSource(0, "Mic", {Volume(1), Mute(1)});
  m.AddSource(0, "Line In", {Volume(2)});
  m.AddSource(0, "Stereo Mix", {Volume(3), Mute(0)});
}

// Item 0 of a single-select list selected while its source is muted: the
// destination's own line, which stands for item 0, carries the selection.
void SingleSelectByTheDestinationLine(SimulatedMixer& m) {
  // The destination line's own mute is 0. That lets it take the "S" that muted Mic cannot take.
  m.AddDestination("Capture", {Volume(7), Mute(0), MuxList({1, 0})});
  m.AddSource(0, "Mic", {Volume(8), Mute(1)});
  m.AddSource(0, "Line", {Volume(9)});
}

// A muted destination line whose item 0 is selected in a multiple-select
// list: source 0, which comes later, sets the item.
void MultipleSelectMutedDestinationLine(SimulatedMixer& m) {
  // Both sources are unmuted, so Mic can carry item 0's selection while the destination line keeps
  // its mute.
  m.AddDestination("Capture", {Volume(7), Mute(1), MixerList({1, 0})});
  m.AddSource(0, "Mic", {Volume(8), Mute(0)});
  m.AddSource(0, "Line", {Volume(9), Mute(0)});
}

// The destination with no lines and no controls still needs its own section, so the round trip
// must keep three sections apart.
void PlaybackAndRecording(SimulatedMixer& m) {
  m.AddDestination("Speakers", {Volume(1000), Mute(0)});
  m.AddSource(0, "Wave", {Volume(2000), Mute(1)});
  m.AddDestination("Recording", {Volume(3000), MixerList({1, 0})});
  m.AddSource(1, "Mic", {Volume(4000), Mute(0)});
  m.AddSource(1, "Line In", {Volume(5000)});
  m.AddDestination("Empty");
}

// Beep has no controls, so it gets no entry. The empty name still gets its own empty name row
// before its level.
TEST(SaveSettings, WritesEachLineWithItsLevelAndMarks) {
  SimulatedMixer mixer;
  MultipleSelect(mixer);
  const SavedSettings saved = Save(mixer);
  EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
  EXPECT_EQ(saved.text,
            "[Speakers]\n"
            "Speakers\n40000,M\n"
            "Wave\n30000,M\n"
            "CD Audio\n20000,S\n"
            " Line In \n100,S\n"
            "\n7\n");
}

// Save, change every control, apply the saved file with a run, save again:
// the same file, and the same state.
TEST(SaveSettings, RoundTripOverDeviceShapes) {
  const struct {
    const char* what;
    Shape shape;
  } cases[] = {
      {"multiple-select", MultipleSelect},
      {"single-select", SingleSelect},
      {"single-select by the destination line",
       SingleSelectByTheDestinationLine},
      {"multiple-select, muted destination line",
       MultipleSelectMutedDestinationLine},
      {"playback and recording", PlaybackAndRecording},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedMixer mixer;
    c.shape(mixer);
    // This snapshot is compared at the end, after the device has been changed and then restored.
    const std::string before = StateText(mixer);
    const SavedSettings saved = Save(mixer);
    EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
    // A file applied to the device it came from must change nothing and give no notice.
    EXPECT_EQ(ChangesOfARun(mixer, saved.text), std::vector<std::string>{});

    // The state must really differ, or restoring it would prove nothing.
    ASSERT_TRUE(ChangeEveryControl(mixer));
    ASSERT_NE(StateText(mixer), before);
    EXPECT_EQ(ApplyText(mixer, saved.text), 0);
    EXPECT_EQ(TakeNotices(), Notices{});

    // Saving after the apply must give the same text, and the device must match the snapshot.
    EXPECT_EQ(Save(mixer).text, saved.text);
    EXPECT_EQ(StateText(mixer), before);
  }
}

// States a settings file cannot hold: each is told, and the rest is saved.
TEST(SaveSettings, TellsWhatTheFormatCannotHold) {
  // An empty `text` means the case checks only the message.
  const struct {
    const char* what;
    Shape shape;
    std::string message;
    std::string text;
  } cases[] = {
      {"muted and selected in a multiple-select list",
       [](SimulatedMixer& m) {
         // In the expected text the selection goes on Out as "S", and Wave keeps only its "M".
         m.AddDestination("Out", {Volume(1), MixerList({1})});
         m.AddSource(0, "Wave", {Volume(2), Mute(1)});
       },
       "destination 0 \"Out\", source 0 \"Wave\": it is muted and selected "
       "in a multiple-select list; an entry can ask for one of the two",
       "[Out]\nOut\n1,S\nWave\n2,M\n"},
      {"no volume control",
       [](SimulatedMixer& m) {
         m.AddDestination("Out", {Volume(1)});
         // A line with only a mute is left out entirely: Out's section holds just its own line.
         m.AddSource(0, "Switch", {Mute(1)});
       },
       "destination 0 \"Out\", source 0 \"Switch\": it has no volume control, "
       "and an entry sets nothing on a line without one",
       "[Out]\nOut\n1\n"},
      {"a second source of the same name",
       [](SimulatedMixer& m) {
         // Only the first Wave is written; the second one is reported as source 1.
         m.AddDestination("Out", {Volume(1)});
         m.AddSource(0, "Wave", {Volume(2)});
         m.AddSource(0, "Wave", {Volume(3)});
       },
       "destination 0 \"Out\", source 1 \"Wave\": an earlier line has the "
       "same name, and an entry of that name sets the first one",
       "[Out]\nOut\n1\nWave\n2\n"},
      {"a source named as its destination",
       [](SimulatedMixer& m) {
         // Here the earlier line is the destination's own line, so only "Out" at level 1 is
         // written.
         m.AddDestination("Out", {Volume(1)});
         m.AddSource(0, "Out", {Volume(2)});
       },
       "destination 0 \"Out\", source 0 \"Out\": an earlier line has the "
       "same name, and an entry of that name sets the first one",
       "[Out]\nOut\n1\n"},
      {"a name read as a section header",
       [](SimulatedMixer& m) {
         // A destination with no controls still gets its header, and the "[x]" line is dropped.
         m.AddDestination("Out");
         m.AddSource(0, "[x]", {Volume(2)});
       },
       "destination 0 \"Out\", source 0 \"[x]\": its name starts with \"[\", "
       "so its line would begin a section",
       "[Out]\n"},
      {"more than 32 lines",
       [](SimulatedMixer& m) {
         // The destination line counts toward the 32, so with 1 + 31 sources already written, L32
         // (source 31) is the one that overflows.
         m.AddDestination("Out", {Volume(0)});
         for (int s = 1; s <= 32; ++s) {
           m.AddSource(0, "L" + std::to_string(s), {Volume(0)});
         }
       },
       "destination 0 \"Out\", source 31 \"L32\": a section holds at most 32 "
       "lines",
       ""},
      {"more than 8 destinations",
       [](SimulatedMixer& m) {
         // D0 to D7 fill the eight sections, and D8 is the one reported.
         for (int d = 0; d < 9; ++d) m.AddDestination("D" + std::to_string(d));
       },
       "destination 8 \"D8\": a settings file holds at most 8 sections",
       "[D0]\n[D1]\n[D2]\n[D3]\n[D4]\n[D5]\n[D6]\n[D7]\n"},
      {"a single-select list with nothing selected",
       [](SimulatedMixer& m) {
         // Neither line gets "S", since nothing is selected.
         m.AddDestination("In", {MuxList({0, 0})});
         m.AddSource(0, "Mic", {Volume(1)});
         m.AddSource(0, "Line", {Volume(2)});
       },
       "destination 0 \"In\": 0 items of its single-select list are "
       "selected; a settings file can select exactly one",
       "[In]\nMic\n1\nLine\n2\n"},
      {"the selected item's line is muted",
       [](SimulatedMixer& m) {
         // Line is both selected and muted, so no line in the section gets "S".
         m.AddDestination("In", {MuxList({0, 1})});
         m.AddSource(0, "Mic", {Volume(1)});
         m.AddSource(0, "Line", {Volume(2), Mute(1)});
       },
       "destination 0 \"In\": the selection of \"Line\" in its single-select "
       "list has no line to carry the mark \"S\" (a muted line cannot have "
       "it)",
       "[In]\nMic\n1\nLine\n2,M\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedMixer mixer;
    c.shape(mixer);
    const SavedSettings saved = Save(mixer);
    EXPECT_EQ(saved.unwritable, std::vector<std::string>{c.message});
    // Only the 32-line case skips the text check.
    if (!c.text.empty()) {
      EXPECT_EQ(saved.text, c.text);
    }
  }
}

TEST(ChangesOfARun, TellsWritesThatChangeAndNotices) {
  SimulatedMixer mixer;
  mixer.AddDestination("Out", {Volume(5), Mute(0)});
  // A file that matches the device gives an empty result.
  EXPECT_EQ(ChangesOfARun(mixer, "[Out]\nOut\n5\n"),
            std::vector<std::string>{});
  // The "S" mark on a destination with no list gives the notice, and the new level is shown as old
  // -> new against the control's id.
  EXPECT_EQ(ChangesOfARun(mixer, "[Out]\nOut\n6,S\n"),
            (std::vector<std::string>{"notice \"mixerGetLineControls error\"",
                                      "control 2: 5 -> 6"}));
  // The dry run wrote nothing, so the mixer still holds 5.
  EXPECT_EQ(mixer.Values(0, kDestinationLine, VOLUME_CONTROL), Items{5});
}

}  // namespace
