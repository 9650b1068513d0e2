// Makes the 1st, 2nd, ... k-th mixer call of a whole walk fail, for every k,
// until a walk runs with no failure hit; each run must end the way its
// failure calls for, with no other call failing and nothing read or written
// out of place (run under the sanitizers too).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mixer/apply_settings.h"
#include "mixer/mixer_codes.h"
#include "support/show_error_recorder.h"
#include "support/simulated_mixer.h"
#include "support/table_from_text.h"

namespace {

void AddCard(SimulatedMixer& mixer) {
  mixer.AddDestination("Speakers", {Volume(0), Mute(0), MixerList({0, 1, 0})});
  mixer.AddSource(0, "Wave", {Volume(0), Mute(0)});
  mixer.AddSource(0, "CD", {Volume(0)});
  mixer.AddSource(0, "Aux", {Volume(0), Mute(1)});
  mixer.AddDestination("Recording", {Volume(0), MuxList({1, 0, 0})});
  mixer.AddSource(1, "Mic", {Volume(0), Mute(0)});
  mixer.AddSource(1, "Line In", {Volume(0), Mute(0)});
  mixer.AddSource(1, "Mixer", {Volume(0)});
}

constexpr const char* kSettings =
    "[Speakers]\n"
    "Speakers\n60000,M\n"
    "CD\n40000,S\n"
    "Aux\n100\n"
    "Nothing\n1\n"
    "[Recording]\n"
    "Recording\n5000\n"
    "Line In\n30000,S\n"
    "Mic\n20000,M\n";

// The notices a failure of `call` may give: none only for the lookups that
// are passed over silently.
std::set<Notices> NoticesFor(const MixerCall& call) {
  switch (call.op) {
    case MixerOp::GetNumDevs: return {{"mixerGetNumDevs error"}};
    case MixerOp::Open: return {{"mixerOpen error"}};
    case MixerOp::GetDevCaps: return {{"mixerGetDevCaps error"}};
    case MixerOp::GetLineInfo: return {{"mixerGetLineInfo error"}};
    case MixerOp::Close: return {{"mixerClose error"}};
    case MixerOp::GetLineControls:
      if (call.control_type == MUTE_CONTROL) return {{}};
      if (call.control_type == MULTI_SELECT_LIST) {
        // Silent, unless the entry is marked "S" and no single-select list
        // is found next.
        return {{}, {"mixerGetLineControls error"}};
      }
      return {{"mixerGetLineControls error"}};
    case MixerOp::GetControlDetails:
      return {{"mixerGetControlDetails error"},
              {"mixerGetControlDetails eror"}};
    case MixerOp::SetControlDetails:
      return {{"mixerSetControlDetails error"},
              {"mixerSetControlDetails eror"}};
  }
  return {};
}

TEST(FaultInjection, EveryCallOfAWalkFailingInTurn) {
  auto table = TableFromText(kSettings);
  TakeNotices();
  for (int k = 1;; ++k) {
    SimulatedMixer mixer;
    AddCard(mixer);
    mixer.FailCallNumber(k);
    WalkResult result = ApplySettings(mixer, *table, TestNotices());
    Notices notices = TakeNotices();
    const std::vector<MixerCall>& calls = mixer.calls();

    if (static_cast<int>(calls.size()) < k) {
      // No call failed: the clean run.
      EXPECT_EQ(result, WalkResult::kDone);
      EXPECT_EQ(notices, Notices{});
      EXPECT_EQ(mixer.Values(0, kDestinationLine, MULTI_SELECT_LIST),
                (Items{0, 1, 0}));
      EXPECT_EQ(mixer.Values(0, 2, MUTE_CONTROL), Items{0});
      EXPECT_EQ(mixer.Values(1, kDestinationLine, SINGLE_SELECT_LIST),
                (Items{0, 1, 0}));
      EXPECT_EQ(mixer.Values(1, 0, MUTE_CONTROL), Items{1});
      break;
    }

    const MixerCall& failed = calls[k - 1];
    std::string context = "call " + std::to_string(k) + ": " + CallText(failed);
    EXPECT_EQ(NoticesFor(failed).count(notices), 1u) << context;
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
      bool lookup = calls[i].op == MixerOp::GetLineControls;
      bool ok = calls[i].result == 0 || calls[i].op == MixerOp::GetNumDevs;
      EXPECT_TRUE(i == k - 1 || lookup || ok)
          << context << "; then " << CallText(calls[i]);
    }

    bool source_query = failed.op == MixerOp::GetLineInfo &&
                        (failed.flags & MIXER_GETLINEINFOF_SOURCE);
    switch (result) {
      case WalkResult::kFatal:
        EXPECT_TRUE(failed.op == MixerOp::GetNumDevs ||
                    failed.op == MixerOp::Open ||
                    failed.op == MixerOp::GetDevCaps ||
                    (failed.op == MixerOp::GetLineInfo && !source_query))
            << context;
        EXPECT_EQ(calls.size(), static_cast<std::size_t>(k)) << context;
        break;
      case WalkResult::kStopped:
        EXPECT_TRUE(source_query || failed.op == MixerOp::Close) << context;
        EXPECT_EQ(calls.size(), static_cast<std::size_t>(k)) << context;
        EXPECT_TRUE(mixer.is_open()) << context;
        break;
      case WalkResult::kDone:
        EXPECT_TRUE(failed.op != MixerOp::Close && !source_query) << context;
        EXPECT_EQ(calls.back().op, MixerOp::Close) << context;
        EXPECT_FALSE(mixer.is_open()) << context;
        break;
    }
  }
}

}  // namespace
