// kelvaronctl on the endpoint mixer, whose destination line is the default
// device itself: `check` and `save` see the line and the source it stands
// for as one device, as a run does.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ctl/check_settings.h"
#include "ctl/device_state.h"
#include "ctl/save_settings.h"
#include "mixer/endpoints/endpoint_mixer.h"
#include "mixer/endpoints/program_model.h"
#include "support/ctl_test_support.h"
#include "support/described_system.h"
#include "support/test_file_path.h"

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

  std::string Check(const std::string& settings, bool* clean = nullptr) {
    const std::string path = TestFilePath("endpoints.txt");
    std::ofstream(path, std::ios::binary) << settings;
    const CheckReport report =
        CheckSettings(mixer, path.c_str(),
                      {true, static_cast<int>(APPLICATIONS_DESTINATION)});
    if (clean != nullptr) *clean = report.clean;
    const std::string text = report.text;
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
            "3: \"Recording\": volume 1000 -> 20000 (undone by line 5)\n"
            "3: warning: \"Recording\" stands for whichever device is the "
            "default when this entry is applied, and line 7 makes a device "
            "the default: name the device instead\n"
            "5: \"Microphone\": volume 20000 -> 25000\n"
            "7: \"Line In\": volume 2000 -> 30000 (undone by line 9), "
            "default \"Microphone\" -> \"Line In\"\n"
            "9: \"Recording\": volume 30000 -> 10000 (undone by line 11), "
            "mute off -> on (undone by line 11)\n"
            "9: warning: \"Recording\" stands for whichever device is the "
            "default when this entry is applied, and line 7 makes a device "
            "the default: name the device instead\n"
            "11: \"Line In\": volume 10000 -> 40000, mute on -> off\n"
            " a run changes \"Microphone\": volume 1000 -> 25000; "
            "\"Line In\": volume 2000 -> 40000; \"Recording\": default "
            "\"Microphone\" -> \"Line In\"\n"
            " entries: 5, warnings: 2, notices: 0\n");
  // Nothing reached the device.
  EXPECT_EQ(system["Microphone"].volume, 1000u);
  EXPECT_TRUE(system["Microphone"].facts.is_default);
  EXPECT_FALSE(system["Line In"].muted);
}

// Save writes every device, and no entry for the destination lines, which
// only stand for the default: applied, the file gives back the state it was
// saved from, and applied again it changes nothing along the way. A muted
// default gets its "S" entry, which unmutes it, and then one with "M".
TEST_F(EndpointDryRunTest, SaveWritesTheDevicesAndSettles) {
  const struct {
    const char* what;
    bool muted_default;
    std::string text;
  } cases[] = {
      {"a default that plays", false,
       "[Playback]\n"
       "Speakers\n65535,S\n"
       "[Recording]\n"
       "Line In\n2000,M\n"
       "Microphone\n1000,S\n"},
      {"a muted default", true,
       "[Playback]\n"
       "Speakers\n65535,S\n"
       "[Recording]\n"
       "Line In\n2000,M\n"
       "Microphone\n1000,S\n"
       "Microphone\n1000,M\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    system["Microphone"].muted = c.muted_default;
    system["Line In"].muted = true;
    const SavedSettings saved = Save();
    EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
    EXPECT_EQ(saved.text, c.text);

    ASSERT_TRUE(ChangeEveryControl(mixer));
    EXPECT_FALSE(system["Microphone"].facts.is_default);
    EXPECT_EQ(ApplyText(mixer, saved.text), 0);
    EXPECT_TRUE(system["Microphone"].facts.is_default);
    EXPECT_EQ(system["Microphone"].muted, c.muted_default);
    EXPECT_EQ(Save().text, saved.text);

    // A second run writes nothing, the muted default's mute included, which
    // its "S" entry lifts and its "M" entry puts back only in the run's
    // reckoning (as check tells).
    system.calls.clear();
    EXPECT_EQ(ApplyText(mixer, saved.text), 0);
    for (const std::string& call : system.calls) {
      EXPECT_TRUE(call.rfind("Write", 0) != 0 && call != "MakeDefault") << call;
    }
    EXPECT_EQ(ChangesOfARun(mixer, saved.text), std::vector<std::string>{});
    const std::string report = Check(saved.text);
    EXPECT_EQ(report.find(": warning:"), std::string::npos) << report;
    EXPECT_NE(report.find("\n a run changes nothing\n"), std::string::npos)
        << report;
    EXPECT_EQ(report.find("(undone by line 9)") != std::string::npos,
              c.muted_default)
        << report;
  }
}

// The README's first file: saved, then edited so the headset is the
// default at 32768. Before the run check tells what the run changes; after
// it, that a run changes nothing. The file the editing started from, with
// the destination line's entry of the old layout, sets the headset twice
// at every run, and check says so.
TEST_F(EndpointDryRunTest, AnEditedFileSettles) {
  system.Add(Flow::kPlayback, "Headset");
  const std::string edited =
      "[Playback]\n"
      "Speakers\n65535\n"
      "Headset\n32768,S\n"
      "[Recording]\n"
      "Microphone\n1000,S\n"
      "Line In\n2000\n";
  EXPECT_EQ(Check(edited),
            "2: \"Speakers\": no change\n"
            "4: \"Headset\": volume 65535 -> 32768, default \"Speakers\" "
            "-> \"Headset\"\n"
            "7: \"Microphone\": no change\n"
            "9: \"Line In\": no change\n"
            " a run changes \"Headset\": volume 65535 -> 32768; \"Playback\": "
            "default \"Speakers\" -> \"Headset\"\n"
            " entries: 4, warnings: 0, notices: 0\n");
  EXPECT_EQ(ApplyText(mixer, edited), 0);
  EXPECT_TRUE(system["Headset"].facts.is_default);
  EXPECT_EQ(Check(edited),
            "2: \"Speakers\": no change\n"
            "4: \"Headset\": no change\n"
            "7: \"Microphone\": no change\n"
            "9: \"Line In\": no change\n"
            " a run changes nothing\n"
            " entries: 4, warnings: 0, notices: 0\n");

  const std::string old_layout =
      "[Playback]\n"
      "Playback\n65535,S\n"
      "Speakers\n65535,S\n"
      "Headset\n32768,S\n";
  EXPECT_EQ(Check(old_layout),
            "2: \"Playback\": volume 32768 -> 65535 (undone by line 6)\n"
            "2: warning: this makes \"Headset\" the default, and line 4 then "
            "makes \"Speakers\" the default: undone at every run (one \"S\" "
            "per section)\n"
            "2: warning: \"Playback\" stands for whichever device is the "
            "default when this entry is applied, and line 4 makes a device "
            "the default: name the device instead\n"
            "4: \"Speakers\": default \"Headset\" -> \"Speakers\" (undone "
            "by line 6)\n"
            "4: warning: this makes \"Speakers\" the default, and line 6 then "
            "makes \"Headset\" the default: undone at every run (one \"S\" "
            "per section)\n"
            "6: \"Headset\": volume 65535 -> 32768, default \"Speakers\" -> "
            "\"Headset\"\n"
            " a run changes nothing\n"
            " entries: 3, warnings: 3, notices: 0\n");
}

// The programs playing: save writes them, at their loudest stream's level,
// and the file settles; check tells what an entry changes on a program
// playing, and notes one not playing now without a warning: it waits for
// it, and the file is still clean.
TEST_F(EndpointDryRunTest, ProgramsSavedCheckedAndWaitedFor) {
  system.AddStream("Player").facts.level = 1000;
  system.AddStream("Player").facts.level = 3000;
  system.AddStream("Chime", true).facts.muted = true;
  const SavedSettings saved = Save();
  EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
  EXPECT_EQ(saved.text.substr(saved.text.find("[Applications]")),
            "[Applications]\n"
            "Player\n3000\n"
            "System sounds\n65535,M\n");
  ASSERT_TRUE(ChangeEveryControl(mixer));
  EXPECT_EQ(ApplyText(mixer, saved.text), 0);
  EXPECT_EQ(system.streams[0].facts.level, 3000u);
  EXPECT_EQ(Save().text, saved.text);
  EXPECT_EQ(ChangesOfARun(mixer, saved.text), std::vector<std::string>{});

  bool clean = false;
  EXPECT_EQ(Check("[Playback]\n[Recording]\n[Applications]\n"
                  "Player\n2000,M\n"
                  "Discord\n6553\n",
                  &clean),
            "4: \"Player\": volume 3000 -> 2000, mute off -> on\n"
            "6: note: \"Discord\": not present now: a run sets it if it is "
            "there, watch when it arrives\n"
            " a run changes \"Player\": volume 3000 -> 2000, mute off -> on\n"
            " entries: 2, warnings: 0, notices: 0\n");
  EXPECT_TRUE(clean);
}

// A program whose streams are in different states: save writes its one
// entry and says what that entry gives each stream; check tells what a run
// changes on each stream, which the program's line, a summary of them,
// does not show.
TEST_F(EndpointDryRunTest, AProgramsStreamsInDifferentStates) {
  DescribedStream& quiet = system.AddStream("Duo");
  quiet.facts.level = 10000;
  quiet.facts.muted = true;
  system.AddStream("Duo").facts.level = 60000;
  const SavedSettings saved = Save();
  EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
  EXPECT_EQ(saved.evened,
            std::vector<std::string>{
                "\"Duo\" plays 2 streams in different states (volume 10000, "
                "muted; volume 60000): its entry gives each of them volume "
                "60000"});
  EXPECT_EQ(saved.text.substr(saved.text.find("[Applications]")),
            "[Applications]\nDuo\n60000\n");
  bool clean = false;
  EXPECT_EQ(
      Check("[Playback]\n[Recording]\n[Applications]\nDuo\n60000\n", &clean),
      "4: \"Duo\": no change\n"
      "4: \"Duo\" stream 1: volume 10000 -> 60000, mute on -> off\n"
      " a run changes \"Duo\" stream 1: volume 10000 -> 60000, mute on "
      "-> off\n"
      " entries: 1, warnings: 0, notices: 0\n");
  EXPECT_TRUE(clean);
}

// A name that no device or program present has is a note, which leaves the
// file clean: it may be plugged in or start to play later. One that a
// present device or program nearly has (letter case, spacing, a slip) is a
// warning naming it, since the entry is never applied as it stands.
TEST_F(EndpointDryRunTest, AbsentNamesAreNotesAndNearMissesWarnings) {
  system.AddStream("Duo");
  system.Add(Flow::kPlayback, "Speakers");  // a twin: "Speakers (2)"
  const std::string absent =
      ": not present now: a run sets it if it is there, watch when it arrives";
  const struct {
    bool program;  // in Applications, else in Playback
    const char* entry;
    std::string finding;
  } cases[] = {
      {false, "Dock Speakers", "note: \"Dock Speakers\"" + absent},
      // A third twin, absent beside the two present: a device of its own.
      {false, "Speakers (3)", "note: \"Speakers (3)\"" + absent},
      {false, "speakers",
       "warning: \"speakers\": no device of that name; did you mean "
       "\"Speakers\"?"},
      {false, "Speakrs",
       "warning: \"Speakrs\": no device of that name; did you mean "
       "\"Speakers\"?"},
      {true, "Discord", "note: \"Discord\"" + absent},
      {true, "duo",
       "warning: \"duo\": no program of that name; did you mean \"Duo\"?"},
      {true, " Duo ",
       "warning: \" Duo \": no program of that name; did you mean "
       "\"Duo\"?"},
      {true, "Dua Lipa", "note: \"Dua Lipa\"" + absent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::string entry = std::string(c.entry) + "\n100\n";
    bool clean = false;
    const std::string report =
        Check(c.program ? "[Playback]\n[Recording]\n[Applications]\n" + entry
                        : "[Playback]\n" + entry,
              &clean);
    const std::string line = c.program ? "4: " : "2: ";
    EXPECT_NE(report.find(line + c.finding + "\n"), std::string::npos)
        << report;
    EXPECT_EQ(clean, c.finding.rfind("note", 0) == 0) << report;
  }
}

// Programs sent to a playback device: list shows where each plays, save
// writes "PROGRAM > DEVICE" for one off the default device only, the file
// settles, and check tells the move before a run and nothing after it.
TEST_F(EndpointDryRunTest, ProgramsOnOtherDevicesListedSavedAndChecked) {
  system.routes = true;
  system.Add(Flow::kPlayback, "Headphones (USB)");
  system.Add(Flow::kPlayback, "Headphones (USB)");  // a twin: "... (2)"
  system.AddStream("Router").facts.endpoint = system.endpoints[4].facts.id;
  system.AddStream("Player").facts.endpoint = "id-Speakers";
  system.AddStream("Duo").facts.endpoint = "id-Speakers";
  system.AddStream("Duo").facts.endpoint = system.endpoints[4].facts.id;

  const std::string list = StateText(mixer);
  EXPECT_EQ(list.substr(list.find("destination 2")),
            "destination 2 \"Applications\"\n"
            "  line      \"Applications\"  no volume\n"
            "  source 0  \"Duo\"           volume 65535, not muted\n"
            "  source 1  \"Player\"        volume 65535, not muted, device "
            "\"Speakers\"\n"
            "  source 2  \"Router\"        volume 65535, not muted, device "
            "\"Headphones (USB) (2)\"\n");

  const SavedSettings saved = Save();
  EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
  EXPECT_EQ(saved.text.substr(saved.text.find("[Applications]")),
            "[Applications]\n"
            "Duo\n65535\n"
            "Player\n65535\n"
            "Router > Headphones (USB) (2)\n65535\n");
  EXPECT_EQ(ChangesOfARun(mixer, saved.text), std::vector<std::string>{});

  system.streams[0].facts.endpoint = "id-Speakers";
  const std::string section = "[Playback]\n[Recording]\n[Applications]\n";
  EXPECT_EQ(Check(section + "Router > Headphones (USB) (2)\n65535\n"),
            "4: \"Router\": device \"Speakers\" -> \"Headphones (USB) (2)\"\n"
            " a run changes \"Router\": device \"Speakers\" -> \"Headphones "
            "(USB) (2)\"\n"
            " entries: 1, warnings: 0, notices: 0\n");
  EXPECT_EQ(ApplyText(mixer, saved.text), 0);
  EXPECT_EQ(system.streams[0].facts.endpoint, system.endpoints[4].facts.id);
  const std::string settled = Check(saved.text);
  EXPECT_NE(settled.find(": \"Router\": no change\n"), std::string::npos)
      << settled;
  EXPECT_NE(settled.find(" a run changes nothing\n"), std::string::npos)
      << settled;
}

// What check tells of a route beyond its move, and that the file stays
// clean where a run does what it says.
TEST_F(EndpointDryRunTest, CheckTellsRoutesARunCannotFollow) {
  system.Add(Flow::kPlayback, "Headphones");
  system.AddStream("Router");
  const std::string long_device(55, 'D');
  const struct {
    const char* what;
    bool routes;
    std::string entries;
    std::string findings;  // between the entries' lines and the summary
    bool clean;
    const char* sections = "[Playback]\n[Recording]\n[Applications]\n";
  } cases[] = {
      {"a device not present", true, "Router > Dock\n100\n",
       "4: \"Router\": volume 65535 -> 100\n"
       "4: note: \"Dock\": not present now: a run leaves \"Router\" where it "
       "plays, watch sends it there when the device arrives\n",
       true},
      {"a recording device: never a program's", true,
       "Router > Microphone\n100\n",
       "4: \"Router\": volume 65535 -> 100\n"
       "4: warning: \"Microphone\" is a recording device: a program's sound "
       "goes only to a playback device, so a run leaves \"Router\" where it "
       "plays\n",
       false},
      {"a device nearly named", true, "Router > headphones\n100\n",
       "4: \"Router\": volume 65535 -> 100\n"
       "4: warning: \"headphones\": no device of that name; did you mean "
       "\"Headphones\"?\n",
       false},
      {"a program not playing", true, "Chat > Headphones\n100\n",
       "4: note: \"Chat\": not present now: a run sets it if it is there, "
       "watch when it arrives\n",
       true},
      {"a route too long", true, "Router > " + long_device + "\n100\n",
       "4: warning: the name is longer than 63 bytes, which no line's name "
       "is: the entry is passed over; it would send \"Router\" to \"" +
           long_device +
           "\", but a name line holds at most 63 bytes, the program and the "
           "device together\n",
       false},
      {"a system without routes, told once", false,
       "Router > Headphones\n100\nRouter > Speakers\n200\n",
       "4: \"Router\": volume 65535 -> 100 (undone by line 6)\n"
       "4: warning: this system cannot send programs to a device: a run "
       "gives \"Router\" this entry's level and mark where it plays, and so "
       "for every entry \"PROGRAM > DEVICE\"\n"
       "6: \"Router\": volume 100 -> 200\n",
       false},
      {"an arrow on a device: only a program is sent anywhere", true,
       "Headphones > Speakers\n100\n",
       "2: note: \"Headphones > Speakers\": not present now: a run sets it "
       "if it is there, watch when it arrives\n",
       true, "[Playback]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    system.routes = c.routes;
    bool clean = !c.clean;
    const std::string report = Check(c.sections + c.entries, &clean);
    EXPECT_EQ(report.substr(0, report.find("\n a run")) + "\n", c.findings);
    EXPECT_EQ(clean, c.clean) << report;
  }
}

// A route that a name line cannot hold: the program is saved without its
// device, and save says so, since a run leaves it where the system puts it.
TEST_F(EndpointDryRunTest, ARouteTooLongIsSavedWithoutItsDevice) {
  system.routes = true;
  const std::string device(50, 'D');
  system.Add(Flow::kPlayback, device.c_str());
  system.AddStream("Long Program").facts.endpoint = "id-" + device;
  const SavedSettings saved = Save();
  EXPECT_EQ(saved.unwritable,
            std::vector<std::string>{
                "destination 2 \"Applications\", source 0 \"Long Program\": "
                "it plays on \"" +
                device + "\", and \"Long Program > " + device +
                "\" is longer than the 63 bytes a name line holds: saved "
                "without its device"});
  EXPECT_EQ(saved.text.substr(saved.text.find("[Applications]")),
            "[Applications]\nLong Program\n65535\n");
}

// A volume past 100 % (Linux's sound servers allow it) is more than a
// file can hold: save writes the loudest level a file holds and names the
// device, and check warns that a run lowers it. Programs alike.
TEST_F(EndpointDryRunTest, AVolumePastFullIsNamedBySaveAndCheck) {
  system["Speakers"].volume = 98303;  // 150 %
  system.AddStream("Player").facts.level = 65536 * 2;
  const SavedSettings saved = Save();
  EXPECT_EQ(saved.lowered,
            (std::vector<std::string>{
                "\"Speakers\": volume 150 % is more than a file can hold; "
                "saved as 65535",
                "\"Player\": volume 200 % is more than a file can hold; "
                "saved as 65535"}));
  EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
  EXPECT_EQ(saved.text.substr(0, saved.text.find("[Recording]")),
            "[Playback]\nSpeakers\n65535,S\n");
  EXPECT_NE(saved.text.find("Player\n65535\n"), std::string::npos);

  bool clean = true;
  const std::string report = Check("[Playback]\nSpeakers\n65535\n", &clean);
  EXPECT_EQ(report.substr(0, report.find("\n a run")) + "\n",
            "2: \"Speakers\": volume 98303 -> 65535\n"
            "2: warning: \"Speakers\": its volume is 150 % now, more than a "
            "file can hold: a run lowers it to this entry's level\n");
  EXPECT_FALSE(clean);
  EXPECT_EQ(ApplyText(mixer, saved.text), 0);
  EXPECT_EQ(system["Speakers"].volume, MAX_LEVEL);
}

// No bound of the tool's below what a system holds: with 257 playback
// devices the device is read whole, saved as far as a section holds, and a
// run makes the last one the default and sends a program to another.
TEST_F(EndpointDryRunTest, ManyDevicesAreReadSavedAndSet) {
  system.routes = true;
  char name[16];
  for (int k = 1; k <= 257; ++k) {
    std::snprintf(name, sizeof name, "Zone %03d", k);
    system.Add(Flow::kPlayback, name);
  }
  system.AddStream("Player").facts.endpoint = "id-Speakers";

  const SavedSettings saved = Save();
  // What a file cannot hold is the section's room, and no more.
  EXPECT_FALSE(saved.unwritable.empty());
  for (const std::string& why : saved.unwritable) {
    EXPECT_NE(why.find("a section holds at most 32 lines"), std::string::npos)
        << why;
  }
  EXPECT_NE(saved.text.find("Zone 001\n"), std::string::npos);

  EXPECT_EQ(ApplyText(mixer,
                      "[Playback]\nZone 257\n30000,S\n[Recording]\n"
                      "[Applications]\nPlayer > Zone 256\n20000\n"),
            0);
  EXPECT_TRUE(system["Zone 257"].facts.is_default);
  EXPECT_EQ(system["Zone 257"].volume, 30000u);
  EXPECT_EQ(system.streams[0].facts.endpoint, "id-Zone 256");
  EXPECT_EQ(system.streams[0].facts.level, 20000u);
}

}  // namespace
