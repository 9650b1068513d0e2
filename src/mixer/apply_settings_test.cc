/*
 * Drives ApplySettings against a SimulatedMixer built from a two-destination layout and settings
 * given as text, then checks the values, call log, notices and open state the walk leaves behind.
 * Each test reads results back through the simulated mixer's values and recorded calls, so a test
 * that swaps in a new SimulatedMixer must rebuild its lines first.
 */
#include "mixer/apply_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/show_error_recorder.h"
#include "support/simulated_mixer.h"
#include "support/table_from_text.h"

namespace {

class ApplySettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Drops notices left by an earlier test or case, so each check sees only those of its own run.
    TakeNotices();
    // The three list items follow the three sources added below, in order.
    mixer.AddDestination("Speakers",
                         {Volume(0), Mute(0), MixerList({0, 0, 0})});
    mixer.AddSource(0, "Wave", {Volume(0), Mute(0)});
    mixer.AddSource(0, "CD", {Volume(0), Mute(0)});
    // A second source named "Wave" at index 2; a lookup by name must stop at the first one, index
    // 0.
    mixer.AddSource(0, "Wave", {Volume(0), Mute(0)});
    mixer.AddDestination("Recording", {Volume(0), MuxList({0, 0})});
    mixer.AddSource(1, "Mic", {Volume(0), Mute(0)});
    mixer.AddSource(1, "Line In", {Volume(0), Mute(0)});
  }

  WalkResult Apply(const std::string& settings) {
    return ApplySettings(mixer, *TableFromText(settings), TestNotices());
  }

  int CountCalls(MixerOp op, std::uint32_t flags) const {
    int count = 0;
    for (const MixerCall& call : mixer.calls()) {
      // The bool converts to 0 or 1, so this counts only calls whose op and flags both match.
      count += call.op == op && call.flags == flags;
    }
    return count;
  }

  SimulatedMixer mixer;
};

TEST_F(ApplySettingsTest, WholeRun) {
  EXPECT_EQ(Apply("[Speakers]\n"
                  "Speakers\n50000\n"
                  "CD\n30000,M\n"
                  "Wave\n20000,S\n"
                  "[Recording]\n"
                  "Line In\n1000,S\n"
                  "Mic\n2000\n"),
            WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_FALSE(mixer.is_open());
  // "CD" is source 1 and the first "Wave" is source 0; ",M" sets CD's mute to 1 and ",S" selects
  // Wave's item, giving {1, 0, 0}.
  EXPECT_EQ(mixer.Values(0, kDestinationLine, VOLUME_CONTROL), Items{50000});
  EXPECT_EQ(mixer.Values(0, 1, VOLUME_CONTROL), Items{30000});
  EXPECT_EQ(mixer.Values(0, 1, MUTE_CONTROL), Items{1});
  EXPECT_EQ(mixer.Values(0, 0, VOLUME_CONTROL), Items{20000});
  EXPECT_EQ(mixer.Values(0, kDestinationLine, MULTI_SELECT_LIST),
            (Items{1, 0, 0}));
  EXPECT_EQ(mixer.Values(0, 2, VOLUME_CONTROL),
            Items{0});  // only the first "Wave"
  EXPECT_EQ(mixer.Values(1, 1, VOLUME_CONTROL), Items{1000});
  EXPECT_EQ(mixer.Values(1, 0, VOLUME_CONTROL), Items{2000});
  EXPECT_EQ(mixer.Values(1, kDestinationLine, SINGLE_SELECT_LIST),
            (Items{0, 1}));
}

TEST_F(ApplySettingsTest, EmptyTableVisitsEveryDestination) {
  EXPECT_EQ(Apply(""), WalkResult::kDone);
  // With no entries, no source is queried: each destination costs one GetLineInfo and nothing is
  // written.
  EXPECT_EQ(mixer.Trace(),
            "GetNumDevs -> 1\n"
            "Open -> 0\n"
            "GetDevCaps -> 0\n"
            "GetLineInfo dest=0 flags=80000000 -> 0\n"
            "GetLineInfo dest=1 flags=80000000 -> 0\n"
            "Close -> 0\n");
}

TEST_F(ApplySettingsTest, SourcesAreSearchedInOrderForEachEntry) {
  // "None" names no line, so the search reads all three sources and writes nothing.
  Apply("[Speakers]\nCD\n1\nNone\n2\nCD\n3\n");
  // Each entry queries the sources afresh: 2 for CD, 3 for None, 2 for CD.
  EXPECT_EQ(CountCalls(MixerOp::GetLineInfo, MIXER_GETLINEINFOF_SOURCE), 7);
  // Both entries of one name are written in file order.
  EXPECT_EQ(mixer.Values(0, 1, VOLUME_CONTROL), Items{3});
  EXPECT_EQ(TakeNotices(), Notices{});
}

TEST_F(ApplySettingsTest, EntriesMatchOnlyUnderTheirOwnDestination) {
  // "mic" differs from "Mic" only in case and still matches nothing; "Wave" exists only under
  // Speakers, so no set call is made.
  Apply("[Speakers]\nMic\n7\nmic\n7\n[Recording]\nWave\n7\n");
  EXPECT_EQ(CountCalls(MixerOp::SetControlDetails, MIXER_OBJECTF_HMIXER), 0);
  EXPECT_EQ(TakeNotices(), Notices{});
}

TEST_F(ApplySettingsTest, DestinationNameComesBeforeItsSources) {
  // Replaces the fixture's layout with one where a source shares its destination's name.
  mixer = SimulatedMixer();
  mixer.AddDestination("Master", {Volume(0), MixerList({0})});
  mixer.AddSource(0, "Master", {Volume(0)});
  Apply("[a]\nMaster\n9,S\n");
  EXPECT_EQ(mixer.Values(0, kDestinationLine, VOLUME_CONTROL), Items{9});
  EXPECT_EQ(mixer.Values(0, 0, VOLUME_CONTROL), Items{0});
  // The destination's own name matches first, so its sources are never queried.
  EXPECT_EQ(CountCalls(MixerOp::GetLineInfo, MIXER_GETLINEINFOF_SOURCE), 0);
}

TEST_F(ApplySettingsTest, SeveralSelectedSources) {
  Apply("[a]\nWave\n1,S\nCD\n1,S\n[b]\nMic\n1,S\nLine In\n1,S\n");
  // A multi-select list keeps every selected item, while the single-select list holds only the
  // last one selected, Line In.
  EXPECT_EQ(mixer.Values(0, kDestinationLine, MULTI_SELECT_LIST),
            (Items{1, 1, 0}));
  EXPECT_EQ(mixer.Values(1, kDestinationLine, SINGLE_SELECT_LIST),
            (Items{0, 1}));  // the last wins
}

TEST_F(ApplySettingsTest, SectionsAndDestinationsOfDifferentCounts) {
  // More sections than destinations: the extra ones are ignored.
  EXPECT_EQ(Apply("[a]\n[b]\n[c]\nMic\n5\n"), WalkResult::kDone);

  // More destinations than the table has sections: the ones past it are
  // queried and given nothing.
  mixer = SimulatedMixer();
  for (int d = 0; d < 10; ++d) {
    mixer.AddDestination("Out", {Volume(0)});
  }
  EXPECT_EQ(
      Apply("[0]\n[1]\n[2]\n[3]\n[4]\n[5]\n[6]\n[7]\nOut\n3\n[8]\nOut\n4\n"),
      WalkResult::kDone);
  // Every one of the ten destinations is queried, including those that have no section.
  EXPECT_EQ(CountCalls(MixerOp::GetLineInfo, MIXER_OBJECTF_HMIXER), 10 + 2);
  EXPECT_EQ(mixer.Values(7, kDestinationLine, VOLUME_CONTROL), Items{3});
  // Although [8] names "Out", destination 8 keeps 0: only the entry in [7] is applied.
  EXPECT_EQ(mixer.Values(8, kDestinationLine, VOLUME_CONTROL), Items{0});
  EXPECT_EQ(TakeNotices(), Notices{});
}

TEST_F(ApplySettingsTest, Failures) {
  const std::string settings = "[a]\nCD\n5\nSpeakers\n6\n[b]\nMic\n7\n";
  const struct {
    MixerOp op;
    int nth;
    const char* notice;
    WalkResult result;
    bool left_open;
    // Mic is the last entry, so it is written only when the failure comes at Close, after all the
    // entries.
    Items mic;  // the entry after the failure
  } cases[] = {
      {MixerOp::GetNumDevs,
       1,
       "mixerGetNumDevs error",
       WalkResult::kFatal,
       false,
       {0}},
      {MixerOp::Open, 1, "mixerOpen error", WalkResult::kFatal, false, {0}},
      {MixerOp::GetDevCaps,
       1,
       "mixerGetDevCaps error",
       WalkResult::kFatal,
       true,
       {0}},
      {MixerOp::GetLineInfo,
       1,
       "mixerGetLineInfo error",
       WalkResult::kFatal,
       true,
       {0}},
      // The first source query: the rest of the walk is skipped.
      {MixerOp::GetLineInfo,
       2,
       "mixerGetLineInfo error",
       WalkResult::kStopped,
       true,
       {0}},
      {MixerOp::Close, 1, "mixerClose error", WalkResult::kStopped, true, {7}},
  };
  for (const auto& c : cases) {
    mixer = SimulatedMixer();
    // The assignment above cleared the layout, so SetUp rebuilds it and clears the notices.
    SetUp();
    // Makes the nth call of that operation fail, so each case tests a different point in the walk.
    mixer.FailNth(c.op, c.nth);
    std::string what = std::string(OpName(c.op)) + " #" + std::to_string(c.nth);
    EXPECT_EQ(Apply(settings), c.result) << what;
    EXPECT_EQ(TakeNotices(), Notices{c.notice}) << what;
    // The device is left open on every failure: the process ending frees it.
    EXPECT_EQ(mixer.is_open(), c.left_open) << what;
    // A failed call returns nonzero; being the last call recorded shows the walk made no further
    // calls after it.
    EXPECT_NE(mixer.calls().back().result, 0u)
        << what << ": nothing is called after the failure";
    EXPECT_EQ(mixer.Values(1, 0, VOLUME_CONTROL), c.mic) << what;
  }
}

}  // namespace
