// kelvaronctl on the endpoint mixer, whose destination line is the default
// device itself: `check` and `save` see the line and the source it stands
// for as one device, as a run does.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ctl/check_settings.h"
#include "ctl/device_state.h"
#include "ctl/save_settings.h"
#include "mixer/endpoints/endpoint_mixer.h"
#include "support/ctl_test_support.h"
#include "support/described_system.h"

namespace {

class EndpointDryRunTest : public testing::Test {
 protected:
  void SetUp() override {
    system.Add(Flow::kPlayback, "Speakers", true);
    system.Add(Flow::kRecording, "Microphone", true);
    system.Add(Flow::kRecording, "Line In");
    system["Microphone"].volume = 1000u;
    system["Line In"].volume = 2000u;
  }

  std::string Check(const std::string& settings) {
    const std::string path =
        (std::filesystem::path(testing::TempDir()) / "endpoints.txt").string();
    std::ofstream(path, std::ios::binary) << settings;
    const std::string text = CheckSettings(mixer, path.c_str()).text;
    std::remove(path.c_str());
    // Without the file's name, which is the test's.
    std::string lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end - at);
      lines += line.substr(line.find(':') + 1) + "\n";
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }

  SavedSettings Save() {
    DeviceState state;
    std::string error;
    EXPECT_TRUE(ReadDeviceState(mixer, state, error)) << error;
    return SaveSettings(state);
  }

  DescribedSystem system;
  EndpointMixer mixer{system};
};

TEST_F(EndpointDryRunTest, CheckSeesTheLineAndItsSourceAsOneDevice) {
  const std::string report = Check(
      "[Playback]\n"
      "[Recording]\n"
      "Recording\n20000\n"   // the default, Microphone
      "Microphone\n25000\n"  // read after the line's write
      "Line In\n30000,S\n"   // the new default
      "Recording\n10000,M\n"
      "Line In\n40000\n");
  EXPECT_EQ(report,
            "3: \"Recording\": volume 1000 -> 20000\n"
            "5: \"Microphone\": volume 20000 -> 25000\n"
            "7: \"Line In\": volume 2000 -> 30000, "
            "selected \"Microphone\" -> \"Line In\"\n"
            "9: \"Recording\": volume 30000 -> 10000, mute off -> on\n"
            "11: \"Line In\": volume 10000 -> 40000, mute on -> off\n"
            " entries: 5, warnings: 0, notices: 0\n");
  // Nothing reached the device.
  EXPECT_EQ(system["Microphone"].volume, 1000u);
  EXPECT_TRUE(system["Microphone"].facts.is_default);
  EXPECT_FALSE(system["Line In"].muted);
}

// A muted microphone as the default: the source's entry selects it (and
// unmutes it), the line's entry after it mutes it again.
TEST_F(EndpointDryRunTest, SaveWritesAMutedDefaultThroughItsLine) {
  system["Microphone"].muted = true;
  const SavedSettings saved = Save();
  EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
  EXPECT_EQ(saved.text,
            "[Playback]\n"
            "Playback\n65535,S\n"
            "Speakers\n65535,S\n"
            "[Recording]\n"
            "Microphone\n1000,S\n"
            "Recording\n1000,M\n"
            "Line In\n2000\n");
  EXPECT_EQ(ChangesOfARun(mixer, saved.text), std::vector<std::string>{});

  ASSERT_TRUE(ChangeEveryControl(mixer));
  EXPECT_FALSE(system["Microphone"].facts.is_default);
  EXPECT_EQ(ApplyText(mixer, saved.text), 0);
  EXPECT_TRUE(system["Microphone"].facts.is_default);
  EXPECT_TRUE(system["Microphone"].muted);
  EXPECT_EQ(Save().text, saved.text);
}

}  // namespace
