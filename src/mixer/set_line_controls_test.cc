#include "mixer/set_line_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer/control_values.h"
#include "support/show_error_recorder.h"
#include "support/simulated_mixer.h"

namespace {

class SetLineControlsTest : public testing::Test {
 protected:
  void SetUp() override { TakeNotices(); }

  // Writes the entry (level, mode) to source `source` of destination `dest`
  // (kDestinationLine: the destination line itself), as the walk does, and
  // returns the notices shown. Only the writer's calls stay in the mixer's
  // record.
  Notices Set(int dest, int source, std::int32_t level, LineMode mode) {
    if (!mixer.is_open()) mixer.Open(0, &device);
    MixerLine line;
    line.dwDestination = static_cast<std::uint32_t>(dest);
    std::uint32_t flags = MIXER_OBJECTF_HMIXER;
    if (source != kDestinationLine) {
      line.dwSource = static_cast<std::uint32_t>(source);
      flags = MIXER_GETLINEINFOF_SOURCE;
    }
    mixer.GetLineInfo(device, &line, flags);
    mixer.ClearCalls();
    for (auto [op, nth] : failures) mixer.FailNth(op, nth);
    std::uint32_t list_index =
        source == kDestinationLine ? 0 : static_cast<std::uint32_t>(source);
    SetLineControls(mixer, device, line, level, mode, list_index,
                    static_cast<std::uint32_t>(dest), TestNotices());
    return TakeNotices();
  }

  int Writes() const {
    int writes = 0;
    for (const MixerCall& call : mixer.calls()) {
      writes += call.op == MixerOp::SetControlDetails && call.result == 0;
    }
    return writes;
  }

  SimulatedMixer mixer;
  MixerHandle device = 0;
  std::vector<std::pair<MixerOp, int>> failures;
};

// A playback destination with a multiple-select list and a recording one
// with a single-select list; source 1 of each is the line under test.
void AddCard(SimulatedMixer& mixer) {
  mixer.AddDestination("Speakers", {Volume(1), Mute(1), MixerList({1, 1, 1})});
  mixer.AddSource(0, "Wave", {Volume(1), Mute(1)});
  mixer.AddSource(0, "CD", {Volume(1), Mute(1)});
  mixer.AddSource(0, "Aux", {Volume(1)});
  mixer.AddDestination("Recording", {Volume(1), MuxList({1, 0, 0})});
  mixer.AddSource(1, "Mic", {Volume(1), Mute(1)});
  mixer.AddSource(1, "Line", {Volume(1), Mute(1)});
  mixer.AddSource(1, "Phone", {Volume(1), Mute(1)});
}

TEST_F(SetLineControlsTest, ResultingStateForEachMode) {
  const struct {
    LineMode mode;
    Items mute;
    Items mixer_list;  // on a destination with a multiple-select list
    Items mux_list;    // on a destination with a single-select list only
  } cases[] = {
      {MODE_NONE, {0}, {1, 0, 1}, {1, 0, 0}},
      {MODE_MUTE, {1}, {1, 0, 1}, {1, 0, 0}},
      {MODE_SELECT, {0}, {1, 1, 1}, {0, 1, 0}},
      // Without a communications list: as no mark.
      {MODE_COMMUNICATIONS, {0}, {1, 0, 1}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    mixer = SimulatedMixer();
    AddCard(mixer);
    EXPECT_EQ(Set(0, 1, 700, c.mode), Notices{});
    EXPECT_EQ(mixer.Values(0, 1, VOLUME_CONTROL), Items{700}) << c.mode;
    EXPECT_EQ(mixer.Values(0, 1, MUTE_CONTROL), c.mute) << c.mode;
    EXPECT_EQ(mixer.Values(0, kDestinationLine, MULTI_SELECT_LIST),
              c.mixer_list)
        << c.mode;
    EXPECT_EQ(Set(1, 1, 300, c.mode), Notices{});
    EXPECT_EQ(mixer.Values(1, 1, VOLUME_CONTROL), Items{300}) << c.mode;
    EXPECT_EQ(mixer.Values(1, 1, MUTE_CONTROL), c.mute) << c.mode;
    EXPECT_EQ(mixer.Values(1, kDestinationLine, SINGLE_SELECT_LIST), c.mux_list)
        << c.mode;
  }
}

// A destination with a single-select list and a communications list (the
// endpoint mixer on Windows), item 0 selected in both; the entry is for
// source 2, muted.
TEST_F(SetLineControlsTest, CommunicationsList) {
  const struct {
    LineMode mode;
    Items mute, mux_list, communications;
    Notices notices;
    int fail_write = 0;  // the nth write fails
  } cases[] = {
      {MODE_NONE, {0}, {1, 0, 0}, {1, 0, 0}, {}},
      {MODE_MUTE, {1}, {1, 0, 0}, {1, 0, 0}, {}},
      // The device's communications list follows its single-select list.
      {MODE_SELECT, {0}, {0, 0, 1}, {0, 0, 1}, {}},
      {MODE_COMMUNICATIONS, {0}, {1, 0, 0}, {0, 0, 1}, {}},
      // Refused, as where the device cannot set the default for calls: the
      // volume and mute are written all the same, and the notice is that
      // of "S".
      {MODE_COMMUNICATIONS,
       {0},
       {1, 0, 0},
       {1, 0, 0},
       {"mixerSetControlDetails eror"},
       3},
  };
  for (const auto& c : cases) {
    mixer = SimulatedMixer();
    mixer.AddDestination("Playback", {Volume(1), MuxList({1, 0, 0}),
                                      CommunicationsList({1, 0, 0})});
    for (const char* name : {"Speakers", "Headphones", "Headset"}) {
      mixer.AddSource(0, name, {Volume(1), Mute(1)});
    }
    failures.clear();
    if (c.fail_write > 0)
      failures = {{MixerOp::SetControlDetails, c.fail_write}};
    EXPECT_EQ(Set(0, 2, 700, c.mode), c.notices) << c.mode;
    EXPECT_EQ(mixer.Values(0, 2, VOLUME_CONTROL), Items{700}) << c.mode;
    EXPECT_EQ(mixer.Values(0, 2, MUTE_CONTROL), c.mute) << c.mode;
    EXPECT_EQ(mixer.Values(0, kDestinationLine, SINGLE_SELECT_LIST), c.mux_list)
        << c.mode;
    EXPECT_EQ(mixer.Values(0, kDestinationLine, COMMUNICATIONS_LIST),
              c.communications)
        << c.mode;
  }
}

TEST_F(SetLineControlsTest, CallsMadeForASelectedSource) {
  AddCard(mixer);
  Set(0, 1, -1, MODE_SELECT);
  // Line IDs: Speakers 1 (controls 2-4), Wave 5, CD 8 (controls 9-10).
  EXPECT_EQ(
      mixer.Trace(),
      "GetLineControls line=8 type=VOLUME cControls=2 flags=80000002 -> 0\n"
      "GetControlDetails control=9 items=0 channels=1 cb=4 flags=80000000 -> "
      "0\n"
      "GetLineInfo dest=0 flags=80000000 -> 0\n"
      "SetControlDetails control=9 items=0 channels=1 cb=4 flags=80000000 "
      "values=4294967295 -> 0\n"
      "GetLineControls line=8 type=MUTE cControls=2 flags=80000002 -> 0\n"
      "GetControlDetails control=10 items=0 channels=1 cb=4 flags=80000000 -> "
      "0\n"
      "SetControlDetails control=10 items=0 channels=1 cb=4 flags=80000000 "
      "values=0 -> 0\n"
      "GetLineInfo dest=0 flags=80000000 -> 0\n"
      "GetLineControls line=1 type=MIXER cControls=3 flags=80000002 -> 0\n"
      "GetControlDetails control=4 items=3 channels=1 cb=4 flags=80000000 -> "
      "0\n"
      "SetControlDetails control=4 items=3 channels=1 cb=4 flags=80000000 "
      "values=1,1,1 -> 0\n");
}

// Each operation of the writer failing in turn, on source 1 of a
// destination with a multiple-select list. The line starts at volume 1,
// muted, selected.
TEST_F(SetLineControlsTest, EachStepFailing) {
  const struct {
    MixerOp op;
    int nth;
    LineMode mode;
    Notices notices;
    Items volume, mute, list;
  } cases[] = {
      {MixerOp::GetLineControls,
       1,
       MODE_MUTE,
       {"mixerGetLineControls error"},
       {1},
       {1},
       {1, 1, 1}},
      {MixerOp::GetControlDetails,
       1,
       MODE_MUTE,
       {"mixerGetControlDetails error"},
       {1},
       {1},
       {1, 1, 1}},
      {MixerOp::GetLineInfo,
       1,
       MODE_MUTE,
       {"mixerGetLineInfo error"},
       {1},
       {1},
       {1, 1, 1}},
      {MixerOp::SetControlDetails,
       1,
       MODE_MUTE,
       {"mixerSetControlDetails error"},
       {1},
       {1},
       {1, 1, 1}},
      // No mute control found: passed over silently.
      {MixerOp::GetLineControls, 2, MODE_NONE, {}, {9}, {1}, {1, 0, 1}},
      // The mute written follows the entry even when the read failed.
      {MixerOp::GetControlDetails,
       2,
       MODE_MUTE,
       {"mixerGetControlDetails error"},
       {9},
       {1},
       {1, 0, 1}},
      {MixerOp::GetControlDetails,
       2,
       MODE_NONE,
       {"mixerGetControlDetails error"},
       {9},
       {0},
       {1, 0, 1}},
      {MixerOp::SetControlDetails,
       2,
       MODE_NONE,
       {"mixerSetControlDetails error"},
       {9},
       {1},
       {1, 1, 1}},
      // The first destination record still serves.
      {MixerOp::GetLineInfo,
       2,
       MODE_NONE,
       {"mixerGetLineInfo error"},
       {9},
       {0},
       {1, 0, 1}},
      // No multiple-select list found, entry not marked "S": silent.
      {MixerOp::GetLineControls, 3, MODE_NONE, {}, {9}, {0}, {1, 1, 1}},
      // The other items are unknown, so the list is not written.
      {MixerOp::GetControlDetails,
       3,
       MODE_SELECT,
       {"mixerGetControlDetails error"},
       {9},
       {0},
       {1, 1, 1}},
      {MixerOp::SetControlDetails,
       3,
       MODE_NONE,
       {"mixerSetControlDetails error"},
       {9},
       {0},
       {1, 1, 1}},
  };
  for (const auto& c : cases) {
    mixer = SimulatedMixer();
    AddCard(mixer);
    failures = {{c.op, c.nth}};
    std::string context =
        std::string(OpName(c.op)) + " #" + std::to_string(c.nth);
    EXPECT_EQ(Set(0, 1, 9, c.mode), c.notices) << context;
    EXPECT_EQ(mixer.Values(0, 1, VOLUME_CONTROL), c.volume) << context;
    EXPECT_EQ(mixer.Values(0, 1, MUTE_CONTROL), c.mute) << context;
    EXPECT_EQ(mixer.Values(0, kDestinationLine, MULTI_SELECT_LIST), c.list)
        << context;
  }
}

// The single-select path, for an entry marked "S" on a destination without
// a multiple-select list. Its list starts with item 0 selected.
TEST_F(SetLineControlsTest, SingleSelectListFailing) {
  const struct {
    MixerOp op;
    int nth;
    Notices notices;
    Items list;
  } cases[] = {
      {MixerOp::GetLineControls, 4, {"mixerGetLineControls error"}, {1, 0, 0}},
      // What is written never depended on the read: this item alone.
      {MixerOp::GetControlDetails,
       3,
       {"mixerGetControlDetails eror"},
       {0, 0, 1}},
      {MixerOp::SetControlDetails,
       3,
       {"mixerSetControlDetails eror"},
       {1, 0, 0}},
  };
  for (const auto& c : cases) {
    mixer = SimulatedMixer();
    AddCard(mixer);
    failures = {{c.op, c.nth}};
    EXPECT_EQ(Set(1, 2, 5, MODE_SELECT), c.notices) << OpName(c.op);
    EXPECT_EQ(mixer.Values(1, 2, VOLUME_CONTROL), Items{5});
    EXPECT_EQ(mixer.Values(1, 2, MUTE_CONTROL), Items{0});
    EXPECT_EQ(mixer.Values(1, kDestinationLine, SINGLE_SELECT_LIST), c.list)
        << OpName(c.op);
  }
}

TEST_F(SetLineControlsTest, LinesWithMissingControls) {
  AddCard(mixer);
  mixer.AddDestination("Mono Out", {Volume(1), Mute(1)});
  mixer.AddSource(2, "Beep", {Mute(0)});

  // No mute control: volume and list, no notice.
  EXPECT_EQ(Set(0, 2, 40, MODE_SELECT), Notices{});
  EXPECT_EQ(mixer.Values(0, 2, VOLUME_CONTROL), Items{40});
  EXPECT_EQ(mixer.Values(0, kDestinationLine, MULTI_SELECT_LIST),
            (Items{1, 1, 1}));

  // No volume control: nothing at all.
  EXPECT_EQ(Set(2, 0, 40, MODE_MUTE), Notices{"mixerGetLineControls error"});
  EXPECT_EQ(mixer.Values(2, 0, MUTE_CONTROL), Items{0});
  EXPECT_EQ(Writes(), 0);

  // No list, not marked "S": volume and mute only, no notice.
  EXPECT_EQ(Set(2, kDestinationLine, 50, MODE_MUTE), Notices{});
  EXPECT_EQ(mixer.Values(2, kDestinationLine, VOLUME_CONTROL), Items{50});
  EXPECT_EQ(mixer.Values(2, kDestinationLine, MUTE_CONTROL), Items{1});

  // No list, marked "S": volume and mute, then the notice.
  EXPECT_EQ(Set(2, kDestinationLine, 60, MODE_SELECT),
            Notices{"mixerGetLineControls error"});
  EXPECT_EQ(mixer.Values(2, kDestinationLine, VOLUME_CONTROL), Items{60});
  EXPECT_EQ(mixer.Values(2, kDestinationLine, MUTE_CONTROL), Items{0});
}

TEST_F(SetLineControlsTest, DestinationLineUsesListItemZero) {
  AddCard(mixer);
  EXPECT_EQ(Set(0, kDestinationLine, 10, MODE_NONE), Notices{});
  EXPECT_EQ(mixer.Values(0, kDestinationLine, MULTI_SELECT_LIST),
            (Items{0, 1, 1}));
  EXPECT_EQ(Set(0, kDestinationLine, 10, MODE_SELECT), Notices{});
  EXPECT_EQ(mixer.Values(0, kDestinationLine, MULTI_SELECT_LIST),
            (Items{1, 1, 1}));
  EXPECT_EQ(Set(1, kDestinationLine, 10, MODE_SELECT), Notices{});
  EXPECT_EQ(mixer.Values(1, kDestinationLine, SINGLE_SELECT_LIST),
            (Items{1, 0, 0}));
}

// Item counts come from the device: nothing may reach past a buffer.
TEST_F(SetLineControlsTest, ItemCountsFromTheDevice) {
  SimControl stereo_volume = Volume(1);
  stereo_volume.cMultipleItems = 2;
  stereo_volume.values = {1, 1};
  // Sources 0 to 11 have items in the list; 12 and on have none.
  mixer.AddDestination("Big", {Volume(1), MixerList(Items(12, 0))});
  for (int s = 0; s < 12; ++s) {
    mixer.AddSource(0, "In" + std::to_string(s), {Volume(1)});
  }
  mixer.AddSource(0, "Stereo", {stereo_volume});
  for (std::uint32_t s = 13; s <= MAX_CONTROL_ITEMS + 40; ++s) {
    mixer.AddSource(0, "Far", {Volume(1)});
  }
  mixer.AddDestination("Huge",
                       {Volume(1), MuxList(Items(MAX_CONTROL_ITEMS + 1, 0))});
  mixer.AddSource(1, "In", {Volume(1)});

  // A list longer than ten items, and a list index past ten.
  EXPECT_EQ(Set(0, 11, 5, MODE_SELECT), Notices{});
  Items list(12, 0);
  list[11] = 1;
  EXPECT_EQ(mixer.Values(0, kDestinationLine, MULTI_SELECT_LIST), list);

  // A volume control reporting items gets the level in each.
  EXPECT_EQ(Set(0, 12, 5, MODE_SELECT), Notices{});
  EXPECT_EQ(mixer.Values(0, 12, VOLUME_CONTROL), (Items{5, 5}));

  // A source with no item in the list, even one far past the buffer: the
  // list is left alone.
  EXPECT_EQ(Set(0, MAX_CONTROL_ITEMS + 40, 5, MODE_SELECT), Notices{});
  EXPECT_EQ(mixer.Values(0, kDestinationLine, MULTI_SELECT_LIST), list);
  EXPECT_EQ(Writes(), 1);  // the volume alone

  // A list too long for the buffer is neither read nor written.
  EXPECT_EQ(Set(1, 0, 5, MODE_SELECT), Notices{"mixerGetControlDetails eror"});
  EXPECT_EQ(mixer.Values(1, 0, VOLUME_CONTROL), Items{5});
  EXPECT_EQ(mixer.Values(1, kDestinationLine, SINGLE_SELECT_LIST),
            Items(MAX_CONTROL_ITEMS + 1, 0));
}

}  // namespace
