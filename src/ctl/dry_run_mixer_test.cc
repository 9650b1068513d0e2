#include "ctl/dry_run_mixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer/apply_settings.h"
#include "support/ctl_test_support.h"
#include "support/show_error_recorder.h"
#include "support/simulated_mixer.h"
#include "support/table_from_text.h"

namespace {

void Card(SimulatedMixer& m) {
  m.AddDestination("Speakers", {Volume(100), Mute(0), MixerList({0, 1})});
  m.AddSource(0, "Wave", {Volume(200), Mute(0)});
  m.AddSource(0, "CD", {Volume(300)});
  m.AddDestination("Recording", {Volume(400), MuxList({1, 0})});
  m.AddSource(1, "Mic", {Volume(500)});
  m.AddSource(1, "Line In", {Volume(600)});
}

struct Written {
  std::uint32_t control;
  Items items;
  bool operator==(const Written&) const = default;
};

// A run through the dry run makes the same writes, in the same order, and
// shows the same notices as a run on the device, and the device is left
// untouched: reads of a control written earlier in the run see the value
// written.
TEST(DryRunMixer, ARunThroughItIsTheRunOnTheDeviceWithoutTheWrites) {
  const struct {
    const char* what;
    std::string settings;
    int fail_line_info;  // the nth GetLineInfo fails; 0: none
  } cases[] = {
      {"every kind of write",
       "[Speakers]\nSpeakers\n1,S\nWave\n2,M\nCD\n3,S\nWave\n4\n"
       "[Recording]\nLine In\n5,S\nMic\n6,S\n",
       0},
      {"no list to select in", "[Speakers]\n[Recording]\nRecording\n1,M\n", 0},
      {"a source that cannot be queried",
       "[Speakers]\nCD\n1\n[Recording]\nMic\n2\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedMixer device;
    Card(device);
    SimulatedMixer reference;
    Card(reference);
    const std::string state = StateText(device);
    device.ClearCalls();
    if (c.fail_line_info > 0) {
      device.FailNth(MixerOp::GetLineInfo, c.fail_line_info);
      reference.FailNth(MixerOp::GetLineInfo, c.fail_line_info);
    }

    const WalkResult real =
        ApplySettings(reference, *TableFromText(c.settings), TestNotices());
    const Notices real_notices = TakeNotices();
    std::vector<Written> real_writes;
    for (const MixerCall& call : reference.calls()) {
      if (call.op == MixerOp::SetControlDetails) {
        real_writes.push_back({call.control_id, call.items});
      }
    }

    DryRunMixer dry_run(device);
    EXPECT_EQ(ApplySettings(dry_run, *TableFromText(c.settings), TestNotices()),
              real);
    EXPECT_EQ(TakeNotices(), real_notices);
    std::vector<Written> dry_writes;
    for (const RecordedWrite& write : dry_run.writes()) {
      dry_writes.push_back({write.control_id, write.after});
    }
    EXPECT_EQ(dry_writes, real_writes);

    for (const MixerCall& call : device.calls()) {
      EXPECT_NE(call.op, MixerOp::SetControlDetails);
    }
    if (real == WalkResult::kDone) {
      EXPECT_EQ(StateText(device), state);
    }
  }
}

// Volumes run from 0 to 65535 on every backend, and a device refuses a
// write above that: the dry run refuses it as well.
TEST(DryRunMixer, RefusesAVolumeAboveTheScale) {
  SimulatedMixer device;
  Card(device);
  DryRunMixer dry_run(device);
  ApplySettings(dry_run,
                *TableFromText("[Speakers]\nWave\n65536,M\nCD\n-1\n"
                               "Speakers\n65535\n"),
                TestNotices());
  EXPECT_EQ(TakeNotices(), (Notices{"mixerSetControlDetails error",
                                    "mixerSetControlDetails error"}));
  std::vector<bool> refused;
  for (const RecordedWrite& write : dry_run.writes()) {
    refused.push_back(write.refused);
  }
  // The refused volumes stop their entries; the last entry goes through.
  EXPECT_EQ(refused, (std::vector<bool>{true, true, false, false, false}));
}

// A destination line that says it stands for the source selected in its
// single-select list takes that source's volume once the run selects it;
// one that does not keeps its own.
TEST(DryRunMixer, ASelectionMovesOnlyALineThatStandsForItsSelectedSource) {
  for (const bool stands_for_selected : {true, false}) {
    SCOPED_TRACE(stands_for_selected);
    SimulatedMixer device;
    Card(device);
    if (stands_for_selected) {
      device.SetLineKind(1, kDestinationLine, KELVARON_LINEF_SELECTED_SOURCE);
    }
    DryRunMixer dry_run(device);
    ApplySettings(dry_run,
                  *TableFromText("[Speakers]\n[Recording]\nLine In\n5,S\n"
                                 "Recording\n9\n"),
                  TestNotices());
    EXPECT_EQ(TakeNotices(), Notices{});
    ASSERT_FALSE(dry_run.writes().empty());
    const RecordedWrite& last = dry_run.writes().back();
    EXPECT_EQ(last.control_type, VOLUME_CONTROL);
    // Line In's volume as the first entry left it, else the line's own.
    EXPECT_EQ(last.before, stands_for_selected ? Items{5} : Items{400});
    EXPECT_EQ(last.after, Items{9});
  }
}

TEST(DryRunMixer, RecordsEachWriteWithTheValueBefore) {
  SimulatedMixer device;
  Card(device);
  DryRunMixer dry_run(device);
  ApplySettings(dry_run, *TableFromText("[Speakers]\nWave\n7,M\nWave\n8\n"),
                TestNotices());
  EXPECT_EQ(TakeNotices(), Notices{});
  ASSERT_EQ(dry_run.writes().size(), 6u);
  const RecordedWrite& volume = dry_run.writes()[3];
  EXPECT_EQ(volume.control_type, VOLUME_CONTROL);
  EXPECT_EQ(volume.before, Items{7});  // as the first entry left it
  EXPECT_EQ(volume.after, Items{8});
  const RecordedWrite& list = dry_run.writes()[2];
  EXPECT_EQ(list.control_type, MULTI_SELECT_LIST);
  EXPECT_EQ(list.before, (Items{0, 1}));
  EXPECT_EQ(list.after, (Items{0, 1}));
  EXPECT_FALSE(list.refused);
}

}  // namespace
