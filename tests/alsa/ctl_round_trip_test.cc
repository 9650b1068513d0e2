// kelvaronctl's save and check through real alsa-lib, against the test card
// plugin (fake_card_plugin.cc) in each of its variants.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ctl/check_settings.h"
#include "ctl/save_settings.h"
#include "fake_card_test.h"
#include "mixer/alsa/alsa_mixer.h"
#include "support/ctl_test_support.h"
#include "support/show_error_recorder.h"

namespace {

namespace fs = std::filesystem;

class CtlOnTestCard : public FakeCardTest {
 protected:
  SavedSettings Save() {
    DeviceState state;
    std::string error;
    EXPECT_TRUE(ReadDeviceState(AlsaMixer(), state, error)) << error;
    return SaveSettings(state);
  }
};

// Save, change every control, apply the saved file as kelvaron does, save
// again: the same file, and the card's state is back. A legacy mixer's
// destination line is a line of its own, with an entry of its own, first.
TEST_F(CtlOnTestCard, RoundTrip) {
  for (const char* card : {"mux", "mixer", "input"}) {
    SCOPED_TRACE(card);
    UseCard(card);
    fs::remove(dir_ / "state");
    MixerApi& mixer = AlsaMixer();

    const std::string before = StateText(mixer);
    const SavedSettings saved = Save();
    EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
    if (std::string(card) == "input") {
      EXPECT_EQ(saved.text,
                "[Master]\nMaster\n45197\nPCM\n51400\n"
                "[Capture]\nCapture\n31207,S\nMic\n31207,S\nLine\n31207\n"
                "Front Mic\n31207\n");
    }
    EXPECT_EQ(ChangesOfARun(mixer, saved.text), std::vector<std::string>{});

    ASSERT_TRUE(ChangeEveryControl(mixer));
    ASSERT_NE(StateText(mixer), before);
    EXPECT_EQ(ApplyText(mixer, saved.text), 0);
    EXPECT_EQ(TakeNotices(), Notices{});

    EXPECT_EQ(Save().text, saved.text);
    EXPECT_EQ(StateText(mixer), before);
  }
}

// A check with changes in every entry writes nothing: none reaches the
// seam, and the card stores no change.
TEST_F(CtlOnTestCard, CheckWritesNothing) {
  for (const char* card : {"mux", "mixer", "input"}) {
    SCOPED_TRACE(card);
    UseCard(card);
    const fs::path file = dir_ / "sndvol.txt";
    std::ofstream(file) << "[Playback]\nMaster\n0,M\nPCM\n65535\n"
                           "[Recording]\nCapture\n0,M\nLine\n1000,S\n";
    CountingMixer counting(AlsaMixer());
    const CheckReport report = CheckSettings(counting, file.c_str());
    EXPECT_EQ(counting.writes(), 0);
    EXPECT_FALSE(fs::exists(dir_ / "state"));
    EXPECT_NE(report.text.find(":2: \"Master\": volume 45197 -> 0, mute off "
                               "-> on\n"),
              std::string::npos)
        << report.text;
    EXPECT_EQ(TakeNotices(), Notices{});
  }
}

}  // namespace
