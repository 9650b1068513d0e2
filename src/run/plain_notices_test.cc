/*
 * Runs the real RunSequence against a SimulatedMixer and a settings file whose name contains a
 * blank. An Explained reporter records each fixed text together with PlainNotices' words, taken at
 * the moment the notice is raised, while the same PlainNotices watches the load and the walk. The
 * cases check the file, line, entry and reason for device refusals, load troubles, a missing file
 * and a missing device. They also check full-path resolution and shell quoting.
 */
#include "run/plain_notices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "run/run_sequence.h"
#include "support/simulated_mixer.h"
#include "support/test_file_path.h"

namespace {

// Each notice of a run as PlainNotices puts it, when it comes.
class Explained final : public NoticeReporter {
 public:
  explicit Explained(const PlainNotices& explainer) : plain_(explainer) {}
  void Notice(const char* text) override {
    texts.emplace_back(text);
    // Explain has to run now, because the walk's current entry moves on once the notice returns.
    plain.push_back(plain_.Explain(text));
  }
  std::vector<std::string> texts;
  std::vector<std::string> plain;

 private:
  const PlainNotices& plain_;
};

class PlainNoticesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Two destinations with one source each; Capture and Mic have no mute control.
    mixer.AddDestination("Speakers", {Volume(0), Mute(0)});
    mixer.AddSource(0, "Wave", {Volume(0), Mute(0)});
    mixer.AddDestination("Capture", {Volume(0)});
    mixer.AddSource(1, "Mic", {Volume(0)});
  }
  void TearDown() override { std::filesystem::remove(path); }

  // Runs kelvaron's sequence on `settings` (none: no file) with the
  // explainer watching; the plain words of its notices.
  std::vector<std::string> Run(const std::string* settings) {
    // With no settings nothing is written, so the file is not there.
    if (settings != nullptr) std::ofstream(path) << *settings;
    // A new table and a new PlainNotices for each run, so no recorded lines or sections carry
    // over.
    table = std::make_unique<SettingsTable>();
    plain = std::make_unique<PlainNotices>(path.c_str(), *table);
    Explained explained(*plain);
    const char* argv[] = {"kelvaron", path.c_str()};
    // PlainNotices is passed in both of the last two places, as main() does.
    RunSequence(2, argv, *table, mixer, explained, plain.get(), plain.get());
    texts = explained.texts;
    return explained.plain;
  }
  std::vector<std::string> Run(const std::string& settings) {
    return Run(&settings);
  }

  std::string path = TestFilePath("my sndvol.txt");
  SimulatedMixer mixer;
  std::unique_ptr<SettingsTable> table;
  std::unique_ptr<PlainNotices> plain;
  std::vector<std::string> texts;  // the fixed texts, unchanged
};

TEST_F(PlainNoticesTest, NamesTheFileTheLineAndWhatWentWrong) {
  std::string full;
  full += "[Playback]\n";
  full += "[Recording]\n";
  for (int i = 0; i < 33; ++i) full += "Mic\n1\n";
  const struct {
    const char* what;
    std::string settings;
    MixerOp fail;  // the first call of it fails; Close: none
    std::vector<std::string> texts;
    std::vector<std::string> plain;
  } cases[] = {
      {"a level the device refuses",
       "[Playback]\nAbsent\n5\nWave\n70000\n",
       MixerOp::SetControlDetails,
       {"mixerSetControlDetails error"},
       {path + ", line 4 (the 2nd entry of section 1 [Playback], \"Wave\"): "
               "level 70000 is more than 65535."}},
      {"a write refused within the range",
       "[Playback]\nWave\n-3\n",
       MixerOp::SetControlDetails,
       {"mixerSetControlDetails error"},
       {path + ", line 2 (the 1st entry of section 1 [Playback], \"Wave\"): "
               "level -3 is negative; a level is from 0 to 65535."}},
      {"an entry past the limit",
       full,
       MixerOp::Close,
       {"file is not correct"},
       {path + ", line 67: the 33rd entry of section 2 [Recording] is past "
               "the limit of 32 entries; it is left out."}},
      {"a name without its level",
       "[Playback]\nWave\n5\nSpeakers\n",
       MixerOp::Close,
       {"file is not correct"},
       {path + ", line 4: the name \"Speakers\" has no level line after it; "
               "the file ends there."}},
      {"a level too long",
       "[Playback]\nWave\n123456789\n",
       MixerOp::Close,
       {"file is not correct"},
       {path + ", line 3: the level 123456789 is longer than 7 characters; "
               "the entry is left out."}},
      {"no sound device",
       "[Playback]\nWave\n5\n",
       MixerOp::GetNumDevs,
       {"mixerGetNumDevs error"},
       {"No sound device was found: the sound server is not running, or "
        "there is no sound card."}},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh mixer with the same lines, so no failure or device count
    // carries over from the previous case.
    mixer = SimulatedMixer();
    SetUp();
    if (c.fail == MixerOp::GetNumDevs) mixer.set_device_count(0);
    if (c.fail == MixerOp::SetControlDetails) mixer.FailNth(c.fail, 1);
    EXPECT_EQ(Run(c.settings), c.plain) << c.what;
    EXPECT_EQ(texts, c.texts) << c.what;
  }
}

TEST_F(PlainNoticesTest, AFileThatIsNotThere) {
  EXPECT_EQ(Run(nullptr),
            std::vector<std::string>{
                "The settings file does not exist: " + path + "."});
  EXPECT_EQ(texts, std::vector<std::string>{"fopen error"});
}

TEST_F(PlainNoticesTest, TheFileByItsFullPathAndTheCommandThatTellsMore) {
  const std::string cwd = std::filesystem::current_path().string();
  const SettingsTable empty{};
  const PlainNotices relative("sndvol.txt", empty);
  // A relative path is resolved against the current directory.
  EXPECT_EQ(relative.file(), cwd + "/sndvol.txt");
  EXPECT_EQ(relative.Explain("fopen error"),
            "The settings file does not exist: " + cwd + "/sndvol.txt.");

  // The blank in this path is what makes the command quote it.
  const PlainNotices blank("/home/a b/sndvol.txt", empty);
  EXPECT_EQ(blank.LogText("The sound server does not answer."),
            "The sound server does not answer. For details: kelvaronctl check "
            "\"/home/a b/sndvol.txt\"");
  EXPECT_EQ(blank.Body({"One.", "Two."}),
            "One.\nTwo.\nFor details: kelvaronctl check \"/home/a "
            "b/sndvol.txt\"");
}

TEST(PathForCommand, QuotesWhatAShellWouldRead) {
  const struct {
    std::string path, command;
  } cases[] = {
      {"/home/u/sndvol.txt", "/home/u/sndvol.txt"},
      {"C:\\Users\\u\\sndvol.txt", "C:\\Users\\u\\sndvol.txt"},
      {"/home/u/my file.txt", "\"/home/u/my file.txt\""},
      {"/tmp/a$b`c\"d.txt", "\"/tmp/a\\$b\\`c\\\"d.txt\""},
      {"", "\"\""},
  };
  // The cases cover an unchanged path, a blank, the three escaped characters, and the empty path
  // becoming "\"\"".
  for (const auto& c : cases) EXPECT_EQ(PathForCommand(c.path), c.command);
}

}  // namespace
