/*
 * Tests how the settings path is chosen from the command line, and tests whole runs against a
 * simulated mixer: the exit status, the recorded notices and the values the mixer ends with. Each
 * fixture test starts with one destination, "Speakers", and one source, "Wave". It writes its
 * settings text to a scratch file, which is removed afterwards.
 */
#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/show_error_recorder.h"
#include "support/simulated_mixer.h"
#include "support/test_file_path.h"

namespace {

TEST(SettingsPath, FromTheCommandLine) {
  // A 300-character path comes back whole, which shows the argument is passed through unchanged.
  const std::string long_path(300, 'p');
  const struct {
    std::vector<const char*> argv;
    std::string path;
  } cases[] = {
      {{"kelvaron"}, "sndvol.txt"},
      {{"kelvaron", "C:\\My Settings\\a.txt"}, "C:\\My Settings\\a.txt"},
      {{"kelvaron", ""}, ""},
      {{"kelvaron", "a.txt", "b.txt"}, "sndvol.txt"},
      {{"kelvaron", long_path.c_str()}, long_path},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsPath(static_cast<int>(c.argv.size()), c.argv.data()),
              c.path);
  }
}

class RunSequenceTest : public testing::Test {
 protected:
  void SetUp() override {
    // Drops notices left by earlier tests, so each test sees only its own.
    TakeNotices();
    mixer.AddDestination("Speakers", {Volume(0), Mute(0)});
    mixer.AddSource(0, "Wave", {Volume(0), Mute(0)});
  }

  void TearDown() override { std::filesystem::remove(path); }

  int Run(const std::string& settings, std::vector<const char*> argv) {
    // Empty settings write no file; the missing-file test names the empty path instead.
    if (!settings.empty()) std::ofstream(path) << settings;
    // A fresh, empty table for each run, as RunSequence requires.
    auto table = std::make_unique<SettingsTable>();
    return RunSequence(static_cast<int>(argv.size()), argv.data(), *table,
                       mixer, TestNotices());
  }

  std::filesystem::path path = TestFilePath("sndvol.txt");
  SimulatedMixer mixer;
};

TEST_F(RunSequenceTest, AppliesTheFileNamedOnTheCommandLine) {
  // The value line "77,M" gives level 77 and the mute mark, so the volume reads 77 and the mute
  // control reads 1.
  EXPECT_EQ(Run("[a]\nWave\n77,M\n", {"kelvaron", path.c_str()}), 0);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(mixer.Values(0, 0, VOLUME_CONTROL), Items{77});
  EXPECT_EQ(mixer.Values(0, 0, MUTE_CONTROL), Items{1});
}

TEST_F(RunSequenceTest, AMissingFileStillWalksTheMixer) {
  // The empty path cannot be opened, so there is one fopen notice; the mixer is still walked and
  // ends closed, with exit status 0.
  EXPECT_EQ(Run("", {"kelvaron", ""}), 0);
  EXPECT_EQ(TakeNotices(), Notices{"fopen error"});
  EXPECT_FALSE(mixer.is_open());
  EXPECT_EQ(mixer.calls().back().op, MixerOp::Close);
}

TEST_F(RunSequenceTest, WhatWasReadBeforeAFaultIsApplied) {
  // The name line "Speakers" has no value line, so loading fails; Wave's level 5 was already read
  // and still reaches the mixer.
  EXPECT_EQ(Run("[a]\nWave\n5\nSpeakers\n", {"kelvaron", path.c_str()}), 0);
  EXPECT_EQ(TakeNotices(), Notices{"file is not correct"});
  EXPECT_EQ(mixer.Values(0, 0, VOLUME_CONTROL), Items{5});
}

TEST_F(RunSequenceTest, ExitStatusOfMixerFailures) {
  mixer.FailNth(MixerOp::GetLineInfo, 2);  // a source query: not fatal
  EXPECT_EQ(Run("[a]\nWave\n5\n", {"kelvaron", path.c_str()}), 0);
  EXPECT_EQ(TakeNotices(), Notices{"mixerGetLineInfo error"});

  // A fresh mixer with no devices makes the device-count query fail, which is fatal and gives exit
  // status 1.
  mixer = SimulatedMixer();
  mixer.set_device_count(0);
  EXPECT_EQ(Run("[a]\nWave\n5\n", {"kelvaron", path.c_str()}), 1);
  EXPECT_EQ(TakeNotices(), Notices{"mixerGetNumDevs error"});
}

}  // namespace
