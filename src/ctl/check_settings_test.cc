/*
 * Exercises CheckSettings on a SimulatedMixer with two destinations of two sources each. Each test
 * writes a settings text into a fresh temporary directory and compares the report text. The
 * fixture's Check helper runs the check and rewrites every occurrence of the file's path as "f",
 * so the expected reports stay fixed. It also asserts that no SetControlDetails call reached the
 * mixer and that no notice was shown outside the report. The tests cover a file that changes
 * things, a table of files read otherwise than they seem, a run stopped by a failing line query,
 * and a missing file or device.
 */
#include "ctl/check_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/show_error_recorder.h"
#include "support/simulated_mixer.h"

namespace {

namespace fs = std::filesystem;

// SetUp and TearDown run around every test, so each test gets a fresh mixer and its own directory,
// and calls recorded or failures set by one test do not carry into the next.
class CheckSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Destination 0 "Speakers" and its source "Wave" have both a volume and a mute, so entries
    // there can report mute changes.
    mixer.AddDestination("Speakers", {Volume(100), Mute(0)});
    mixer.AddSource(0, "Wave", {Volume(200), Mute(0)});
    // "CD Audio" has a volume but no mute control, which the cases use to show a mark "M" that
    // does nothing.
    mixer.AddSource(0, "CD Audio", {Volume(300)});
    // The single-select list {1, 0} has its first item set, so "Mic" starts selected and an "S" on
    // "Line In" reports the change from "Mic".
    mixer.AddDestination("Recording", {Volume(400), MuxList({1, 0})});
    mixer.AddSource(1, "Mic", {Volume(500)});
    mixer.AddSource(1, "Line In", {Volume(600)});
    // mkdtemp rewrites the XXXXXX of this writable array in place and returns null on failure; the
    // ASSERT then stops SetUp before dir is set.
    char pattern[] = "/tmp/kelvaron-check-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  // Removes the directory together with the file Check wrote into it.
  void TearDown() override { fs::remove_all(dir); }

  // The report on a file holding `text`, with the file's path written "f";
  // the device must not have been written to.
  CheckReport Check(const std::string& text) {
    // Every Check writes the same file name, so each call replaces the previous text.
    const std::string path = (dir / "f").string();
    // Binary mode writes the text's bytes as they are, so line ends such as "\r" reach the checker
    // untranslated.
    std::ofstream(path, std::ios::binary) << text;
    CheckReport report = CheckSettings(mixer, path.c_str());
    // Each pass searches from the start again and replaces one occurrence; this ends because the
    // replacement "f" does not contain the path.
    for (std::size_t at; (at = report.text.find(path)) != std::string::npos;) {
      report.text.replace(at, path.size(), "f");
    }
    // Scans every call the mixer recorded during the check; any write of control details fails the
    // test with the call's text.
    for (const MixerCall& call : mixer.calls()) {
      EXPECT_NE(call.op, MixerOp::SetControlDetails) << CallText(call);
    }
    // Any notice the check let through to the notice recorder would show up here rather than in
    // the report.
    EXPECT_EQ(TakeNotices(), Notices{});  // none shown: all in the report
    return report;
  }

  SimulatedMixer mixer;
  fs::path dir;
};

TEST_F(CheckSettingsTest, TellsWhatEachEntrySetsAndChanges) {
  const CheckReport report = Check(
      "[Speakers]\n"
      "Speakers\n100\n"
      "Wave\n250,M\n"
      "[Recording]\n"
      "Line In\n600,S\n");
  // "Speakers" 100 equals the current volume, so it reports no change. "Wave" 250,M changes both
  // its volume and its mute. The summary names "Recording" for the selection, and the entry count
  // of 3 covers the unchanged entry too.
  EXPECT_EQ(report.text,
            "f:2: \"Speakers\": no change\n"
            "f:4: \"Wave\": volume 200 -> 250, mute off -> on\n"
            "f:7: \"Line In\": selected \"Mic\" -> \"Line In\"\n"
            "f: a run changes \"Wave\": volume 200 -> 250, mute off -> on; "
            "\"Recording\": selected \"Mic\" -> \"Line In\"\n"
            "f: entries: 3, warnings: 0, notices: 0\n");
  EXPECT_TRUE(report.clean);
  // The simulated device still holds Wave's old volume of 200 after the report promised 250,
  // showing the check wrote nothing.
  EXPECT_EQ(mixer.Values(0, 0, VOLUME_CONTROL), Items{200});
}

// Each way a file is read otherwise than it seems to mean.
TEST_F(CheckSettingsTest, ReportsTheTraps) {
  // 64 bytes, one past the 63 the reported warning names as the longest a line's name can be.
  const std::string long_name(64, 'n');
  std::string full_section = "[Speakers]\n";
  std::string full_section_report;
  for (int k = 0; k < 33; ++k) {
    full_section += "Wave\n200\n";
    if (k < 32) {
      full_section_report +=
          "f:" + std::to_string(2 * k + 2) + ": \"Wave\": no change\n";
    }
  }
  // Each case holds a label for the trace, the file's text, and the report expected before the
  // summary lines.
  const struct {
    const char* what;
    std::string text;
    std::string report;
  } cases[] = {
      {"first line not a header", "Speakers\n100\nWave\n200\n",
       "f:1: warning: the first line is always read as a section header, and "
       "\"Speakers\" is not one: the lines after it pair up shifted by one\n"
       "f:2: warning: \"100\" matches no line of destination 0 \"Speakers\": "
       "it is passed over; nearest: \"Wave\", \"Speakers\", \"CD Audio\"\n"
       "f:3: warning: the level \"Wave\" is not wholly a number: it is read "
       "as 0\n"
       "f:4: warning: the file ends after the name line \"200\", with no "
       "level line\n"
       "f:4: notice: file is not correct\n"},
      {"levels not wholly a number",
       "[a]\nWave\n50%\nCD Audio\nloud\nSpeakers\n 7\n",
       "f:2: \"Wave\": volume 200 -> 50\n"
       "f:3: warning: the level \"50%\" is not wholly a number: it is read as "
       "50\n"
       "f:4: \"CD Audio\": volume 300 -> 0\n"
       "f:5: warning: the level \"loud\" is not wholly a number: it is read "
       "as 0\n"
       "f:6: \"Speakers\": volume 100 -> 7\n"
       "f:7: warning: the level \" 7\" is not wholly a number: it is read as "
       "7\n"},
      {"levels out of range", "[a]\nWave\n65536,M\nCD Audio\n-1\n",
       "f:2: \"Wave\": volume 200 -> 65536 (refused)\n"
       "f:2: notice: mixerSetControlDetails error\n"
       "f:3: warning: the level 65536 is above 65535, which the device "
       "refuses\n"
       "f:4: \"CD Audio\": volume 300 -> 4294967295 (refused)\n"
       "f:4: notice: mixerSetControlDetails error\n"
       "f:5: warning: the level -1 is negative: it is written as 4294967295, "
       "which the device refuses\n"},
      {"marks not exactly M or S", "[a]\nWave\n1,m\nSpeakers\n2,Mute\n",
       "f:2: \"Wave\": volume 200 -> 1\n"
       "f:3: warning: the mark \"m\" is not exactly \"M\" or \"S\": it is "
       "read as no mark\n"
       "f:4: \"Speakers\": volume 100 -> 2, mute off -> on\n"
       "f:5: warning: the mark \"Mute\" is not exactly \"M\" or \"S\": it is "
       "read as \"M\"\n"},
      {"held entries, and marks around an H",
       "[a]\nWave\n1,MH\nSpeakers\n2,H\nCD Audio\n3,MHx\nWave\n4,HM\n",
       "f:2: \"Wave\": volume 200 -> 1 (undone by line 8), mute off -> on "
       "(undone by line 8)\n"
       "f:3: held: marked to be kept (this version's watch applies it as any "
       "entry, without putting it back)\n"
       "f:4: \"Speakers\": volume 100 -> 2\n"
       "f:5: held: marked to be kept (this version's watch applies it as any "
       "entry, without putting it back)\n"
       "f:6: \"CD Audio\": volume 300 -> 3\n"
       "f:6: warning: \"CD Audio\" has no mute control: the mark \"M\" does "
       "nothing\n"
       "f:7: warning: the mark \"MHx\" is not exactly \"M\" or \"S\": it is "
       "read as \"M\", held\n"
       "f:7: held: marked to be kept (this version's watch applies it as any "
       "entry, without putting it back)\n"
       "f:8: \"Wave\": volume 1 -> 4, mute on -> off\n"
       "f:9: warning: the mark \"HM\" is not exactly \"M\" or \"S\": it is "
       "read as no mark, held\n"
       "f:9: held: marked to be kept (this version's watch applies it as any "
       "entry, without putting it back)\n"},
      {"a blank line after the header", "[a]\n\nWave\n200\n",
       "f:2: warning: a blank line is read as a line name, and the line after "
       "it as its level\n"
       "f:2: warning: \"\" matches no line of destination 0 \"Speakers\": it "
       "is passed over; nearest: \"Wave\", \"Speakers\", \"CD Audio\"\n"
       "f:3: warning: the level \"Wave\" is not wholly a number: it is read "
       "as 0\n"
       "f:4: warning: the file ends after the name line \"200\", with no "
       "level line\n"
       "f:4: notice: file is not correct\n"},
      {"a name that matches no line", "[a]\nwave\n200\n[b]\nMic \n500\n",
       "f:2: warning: \"wave\" matches no line of destination 0 \"Speakers\": "
       "it is passed over; nearest: \"Wave\", \"Speakers\", \"CD Audio\"\n"
       "f:5: warning: \"Mic \" matches no line of destination 1 "
       "\"Recording\": it is passed over; nearest: \"Mic\", \"Line In\", "
       "\"Recording\"\n"},
      {"a mark the line cannot take",
       "[a]\nCD Audio\n300,M\n[b]\nRecording\n400,M\n[c]\nSpeakers\n100,S\n",
       "f:2: \"CD Audio\": no change\n"
       "f:2: warning: \"CD Audio\" has no mute control: the mark \"M\" does "
       "nothing\n"
       "f:5: \"Recording\": no change\n"
       "f:5: warning: \"Recording\" has no mute control: the mark \"M\" does "
       "nothing\n"
       "f:8: warning: section 2 has no destination: the device has 2; the "
       "entry is passed over\n"},
      {"S where the destination has no list", "[a]\nWave\n200,S\n",
       "f:2: \"Wave\": no change\n"
       "f:2: notice: mixerGetLineControls error\n"},
      {"a name longer than any line's", "[a]\n" + long_name + "\n1\n",
       "f:2: warning: the name is longer than 63 bytes, which no line's name "
       "is: the entry is passed over; no line of destination 0 \"Speakers\" "
       "has it cut short as its name\n"},
      {"a level text too long", "[a]\nWave\n00000200\nCD Audio\n1\n",
       "f:3: warning: the level text \"00000200\" is longer than 7 "
       "characters: the entry is left out\n"
       "f:3: notice: file is not correct\n"
       "f:4: \"CD Audio\": volume 300 -> 1\n"},
      {"a 33rd entry", full_section,
       full_section_report +
           "f:66: warning: the section already holds "
           "32 entries, as many as it may: this one is left out\n"
           "f:66: notice: file is not correct\n"},
      {"a ninth section", "[1]\n[2]\n[3]\n[4]\n[5]\n[6]\n[7]\n[8]\n[9]\nA\n1\n",
       "f:10: warning: this entry is in section 9, past the 8 a file may "
       "have: it is passed over\n"},
      {"a line read as two", "[a]\nWave\n200," + std::string(130, 'M') + "\n",
       "f:2: \"Wave\": mute off -> on\n"
       "f:3: warning: the file ends after the name line \"MMMMMMM\", with no "
       "level line\n"
       "f:3: notice: file is not correct\n"
       "f:3: warning: the line is longer than 127 characters: it is read as "
       "several lines\n"
       "f:3: warning: the mark \"" +
           std::string(123, 'M') +
           "\" is not exactly \"M\" or \"S\": it is read as \"M\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CheckReport report = Check(c.text);
    // If no summary line is found, rfind yields npos and substr keeps the whole report.
    const std::size_t summary = report.text.rfind("f: a run changes");
    EXPECT_EQ(report.text.substr(0, summary), c.report);
    // Every case here has at least one warning or notice, so none may count as clean.
    EXPECT_FALSE(report.clean);
  }
}

// The check reads the device (six line queries) before the run; the run's
// twelfth is CD Audio's, for the second entry, and the run stops there.
TEST_F(CheckSettingsTest, ARunThatStopsOnTheWay) {
  mixer.FailNth(MixerOp::GetLineInfo, 12);
  const CheckReport report = Check("[a]\nWave\n1\nCD Audio\n2\nWave\n3\n");
  // The second entry's line query fails, so the third entry is reported as never reached. The
  // summary lists only Wave's change, made before the stop, and counts the one notice with the two
  // warnings.
  EXPECT_EQ(report.text,
            "f:2: \"Wave\": volume 200 -> 1\n"
            "f:4: warning: the run stops while it looks for this entry's line\n"
            "f:4: notice: mixerGetLineInfo error\n"
            "f:6: warning: the run ends before it comes to this entry\n"
            "f: a run changes \"Wave\": volume 200 -> 1\n"
            "f: entries: 3, warnings: 2, notices: 1\n");
  EXPECT_FALSE(report.clean);
}

TEST_F(CheckSettingsTest, AMissingFileAndAMissingDevice) {
  // Called without the Check helper, so the path is left unreplaced and only the fixed parts of
  // the lines are searched for.
  const CheckReport missing = CheckSettings(mixer, (dir / "none").c_str());
  EXPECT_NE(missing.text.find(": warning: cannot be opened: "),
            std::string::npos);
  EXPECT_NE(missing.text.find(": notice: fopen error\n"), std::string::npos);
  EXPECT_FALSE(missing.clean);

  // With no device to open, the device warning is tied to no line of the file, and the one entry
  // is reported as never reached.
  mixer.set_device_count(0);
  const CheckReport report = Check("[a]\nWave\n1\n");
  EXPECT_EQ(report.text,
            "f: warning: the device cannot be read: there is no mixer device\n"
            "f: notice: mixerGetNumDevs error\n"
            "f:2: warning: the run ends before it comes to this entry\n"
            "f: a run changes nothing\n"
            "f: entries: 1, warnings: 2, notices: 1\n");
  EXPECT_FALSE(report.clean);
}

}  // namespace
