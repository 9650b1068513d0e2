// check's warnings about a file that fights itself or is read otherwise than
// it seems to mean, each at its line: on the simulated legacy mixer, whose
// destination lines are lines of their own, and on the endpoint mixer over
// endpoints held in memory, whose destination lines stand for the default.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ctl/check_settings.h"
#include "mixer/endpoints/endpoint_mixer.h"
#include "support/described_system.h"
#include "support/simulated_mixer.h"
#include "support/test_file_path.h"

namespace {

// The warning lines of the report on a file holding `text`, its path
// written "f".
std::string Warnings(MixerApi& mixer, const std::string& text) {
  // Every case reuses one file, removed again once its report is taken.
  const std::string path = TestFilePath("warnings.txt");
  std::ofstream(path, std::ios::binary) << text;
  // The report is kept whole until its warning lines are picked out below.
  const CheckReport report = CheckSettings(mixer, path.c_str());
  std::remove(path.c_str());
  std::string warnings;
  // Walks the report one newline-ended line at a time.
  for (std::size_t at = 0; at < report.text.size();) {
    const std::size_t end = report.text.find('\n', at);
    const std::string line = report.text.substr(at, end - at);
    // Only warning lines are kept; entry lines and notices are dropped.
    if (line.find(": warning: ") != std::string::npos) {
      // Drops the path from the front of the kept line and writes "f" in its place; this relies on
      // every warning line starting with the path.
      warnings += "f" + line.substr(path.size()) + "\n";
    }
    at = end + 1;
  }
  // A report counts as clean exactly when it holds no warning line, checked for every case.
  EXPECT_EQ(report.clean, warnings.empty()) << report.text;
  return warnings;
}

// The name is 64 bytes of UTF-8. Up to "erlaub" it takes 62 bytes, and the next "ä" takes two
// more. A cut at 63 bytes would split that character, which is why the name the device reports
// ends at "erlaub".
const char kLongName[] =
    "Lautsprecher im Wohnzimmer, mit einem Namen l\xc3\xa4nger als "
    "erlaub\xc3\xa4\xc3\xa4";

TEST(CheckWarnings, AtTheirLines) {
  SimulatedMixer legacy;
  legacy.AddDestination("Speakers", {Volume(100), Mute(0)});
  // Two sources share the name "Wave", so the shared-name case can show that only the first is
  // set.
  legacy.AddSource(0, "Wave", {Volume(200)});
  legacy.AddSource(0, "Wave", {Volume(300)});
  // As in the other tests, the list {1, 0} starts with "Mic" selected.
  legacy.AddDestination("Recording", {Volume(400), MuxList({1, 0})});
  legacy.AddSource(1, "Mic", {Volume(500)});
  legacy.AddSource(1, "Line In", {Volume(600)});

  DescribedSystem system;
  system.Add(Flow::kPlayback, "Speakers", true);
  system.Add(Flow::kPlayback, "Headset");
  // Two playback endpoints share the name "Twin"; the case for it writes the second one as "Twin
  // (2)".
  system.Add(Flow::kPlayback, "Twin");
  system.Add(Flow::kPlayback, "Twin");
  system.Add(Flow::kPlayback, kLongName);
  system.Add(Flow::kRecording, "Microphone", true);
  EndpointMixer endpoints(system);

  // Windows: a default for calls apart from the default.
  DescribedSystem desk;
  // Only this system enables the mark "C"; on the legacy mixer and on the system above, a "C"
  // draws a warning that it has no effect.
  desk.communications = true;
  desk.Add(Flow::kPlayback, "Speakers", true);
  desk.Add(Flow::kPlayback, "Headset");
  desk.endpoints[0].facts.is_communications_default = true;
  EndpointMixer calls(desk);

  // Shared tail of the warnings about two selections in one section.
  const std::string one_s = " (one \"S\" per section)\n";
  // Each case names the mixer it runs on, since the same text warns differently by mixer. A mark
  // "Cx" reads as "C" where "C" is known and as no mark elsewhere. A byte-order mark before the
  // first header is skipped, but one alone on the first line makes that line an empty header. The
  // real header then opens section two, so its "Speakers" is looked for on "Recording".
  const struct {
    const char* what;
    MixerApi& mixer;
    std::string text;
    std::string warnings;
  } cases[] = {
      {"two defaults in a section", endpoints,
       "[Playback]\nSpeakers\n65535,S\nHeadset\n32768,S\n",
       "f:2: warning: this makes \"Speakers\" the default, and line 4 then "
       "makes \"Headset\" the default: undone at every run" +
           one_s},
      {"two selections in a single-select list", legacy,
       "[Speakers]\n[Recording]\nMic\n500,S\nLine In\n600,S\n",
       "f:3: warning: this selects \"Mic\", and line 5 then selects \"Line "
       "In\" in the same single-select list: undone at every run" +
           one_s},
      {"the same default twice", endpoints,
       "[Playback]\nHeadset\n1,S\nHeadset\n1,S\n", ""},
      {"the destination line before a default", endpoints,
       "[Playback]\nPlayback\n1000\nHeadset\n2000,S\n",
       "f:2: warning: \"Playback\" stands for whichever device is the default "
       "when this entry is applied, and line 4 makes a device the default: "
       "name the device instead\n"},
      {"the destination line after a default", endpoints,
       "[Playback]\nHeadset\n2000,S\nPlayback\n1000\n",
       "f:4: warning: \"Playback\" stands for whichever device is the default "
       "when this entry is applied, and line 2 makes a device the default: "
       "name the device instead\n"},
      {"the destination line alone", endpoints, "[Playback]\nPlayback\n1000\n",
       ""},
      {"a legacy destination line beside a selection", legacy,
       "[Speakers]\n[Recording]\nRecording\n400\nMic\n500,S\n", ""},
      // Devices are numbered when they share a name: each has its own.
      {"a name two devices share", endpoints,
       "[Playback]\nTwin\n1000\nTwin (2)\n2000\n", ""},
      {"a name two lines share", legacy, "[Speakers]\nWave\n200\n",
       "f:2: warning: 2 lines of destination 0 \"Speakers\" are named "
       "\"Wave\": a run sets only the first of them\n"},
      {"a name the device cuts short", endpoints,
       "[Playback]\n" + std::string(kLongName) + "\n1000\n",
       "f:2: warning: the name is longer than 63 bytes, which no line's name "
       "is: the entry is passed over; the device reports it cut short, as "
       "\"Lautsprecher im Wohnzimmer, mit einem Namen l\xc3\xa4nger als "
       "erlaub\", the name to write\n"},
      {"C on a legacy mixer", legacy, "[Speakers]\n[Recording]\nMic\n500,C\n",
       "f:4: warning: the mark \"C\" (the default communications device) has "
       "no effect on this mixer: the entry is applied as one without a mark\n"},
      {"C on a sound server", endpoints, "[Playback]\nHeadset\n1,C\n",
       "f:3: warning: the mark \"C\" (the default communications device) has "
       "no effect on this mixer: the entry is applied as one without a mark\n"},
      {"C on Windows", calls, "[Playback]\nSpeakers\n1,S\nHeadset\n1,C\n", ""},
      {"a mark that starts with C", calls, "[Playback]\nHeadset\n1,Cx\n",
       "f:3: warning: the mark \"Cx\" is not exactly \"M\", \"S\" or \"C\": "
       "it is read as \"C\"\n"},
      {"a mark that starts with C, on a sound server", endpoints,
       "[Playback]\nHeadset\n1,Cx\n",
       "f:3: warning: the mark \"Cx\" is not exactly \"M\" or \"S\": it is "
       "read as no mark\n"},
      {"C before S", calls, "[Playback]\nHeadset\n1,C\nSpeakers\n1,S\n",
       "f:2: warning: this makes \"Headset\" the default communications "
       "device, and line 4 then makes \"Speakers\" the default, for calls as "
       "well: undone at every run (put \"C\" after \"S\")\n"},
      {"two C", calls, "[Playback]\nHeadset\n1,C\nSpeakers\n1,C\n",
       "f:2: warning: this makes \"Headset\" the default communications "
       "device, and line 4 then makes \"Speakers\" that device: undone at "
       "every run (one \"C\" per section)\n"},
      {"an empty file", endpoints, "", "f: warning: the file holds no entry\n"},
      {"headers only", legacy, "[Speakers]\n[Recording]\n",
       "f: warning: the file holds no entry\n"},
      {"line ends of a carriage return alone", endpoints,
       "[Playback]\rSpeakers\r65535\r",
       "f: warning: the file holds no entry\n"
       "f:1: warning: the lines end in a carriage return (CR) alone, which is "
       "no line end: the whole file is read as this one header line, and "
       "holds no entry; save it with line ends LF or CR LF\n"},
      {"a byte-order mark before the first header", endpoints,
       "\xEF\xBB\xBF[Playback]\r\nSpeakers\r\n65535\r\n", ""},
      {"a byte-order mark before a name", endpoints,
       "\xEF\xBB\xBFSpeakers\n65535,S\n",
       "f:1: warning: the first line is always read as a section header, and "
       "\"Speakers\" is not one: the lines after it pair up shifted by one\n"
       "f:2: warning: the file ends after the name line \"65535,S\", with no "
       "level line\n"},
      {"a byte-order mark alone on the first line", endpoints,
       "\xEF\xBB\xBF\n[Playback]\nSpeakers\n65535\n",
       "f:1: warning: the first line is always read as a section header, and "
       "\"\" is not one: the header on line 2 starts the second section, so "
       "each section goes to the destination after the one it seems to be "
       "for\n"
       "f:3: warning: \"Speakers\" matches no line of destination 1 "
       "\"Recording\": it is passed over; nearest: \"Recording\", "
       "\"Microphone\"\n"},
  };
  // Each case's warnings are compared whole, in report order.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Warnings(c.mixer, c.text), c.warnings);
  }
}

// A NUL byte ends what a run reads of a line, where an editor shows more of
// it; other control characters are read, but hardly seen. One warning a line,
// at the first such byte, saying what a run reads there.
TEST(CheckWarnings, ControlBytes) {
  SimulatedMixer legacy;
  // One destination with one source is enough here: each case needs a name that matches and one
  // that does not.
  legacy.AddDestination("Speakers", {Volume(100), Mute(0)});
  legacy.AddSource(0, "Wave", {Volume(200)});
  using namespace std::string_literals;
  // The s suffix makes each literal a std::string with its full length, so an embedded NUL reaches
  // the file instead of ending the text. Columns count bytes from 1, so in "SpeakersX\0" the NUL
  // is column 10.
  const struct {
    const char* what;
    std::string text;
    std::string warnings;
  } cases[] = {
      {"a NUL in a name", "[a]\nSpeakersX\0\n1000,M\n"s,
       "f:2: warning: column 10 holds a NUL byte: a run reads the name as "
       "\"Speakers\"\n"},
      {"a NUL in a level", "[a]\nSpeakers\n10\0"s + "00,M\n",
       "f:3: warning: column 3 holds a NUL byte: a run reads the level as "
       "\"10\" and no mark\n"},
      {"a control character, a tab aside", "[a]\nWave\n\t2\x01\x02\n",
       "f:3: warning: column 3 holds the control character 0x01: a run reads "
       "the level as \"\\t2\\x01\\x02\" and no mark\n"
       "f:3: warning: the level \"\\t2\\x01\\x02\" is not wholly a number: "
       "it is read as 2\n"},
      {"a carriage return alone", "[a]\r\nWa\rve\r\n5\r\n",
       "f:2: warning: column 3 holds the control character 0x0D: a run reads "
       "the name as \"Wa\\rve\"\n"
       "f:2: warning: \"Wa\\rve\" matches no line of destination 0 "
       "\"Speakers\": it is passed over; nearest: \"Wave\", \"Speakers\"\n"},
  };
  // All cases share the one mixer; the check only reads it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Warnings(legacy, c.text), c.warnings);
  }
}

// A file in another encoding: UTF-16 with a byte-order mark (PowerShell's
// `>` writes it) is read as its text, without a warning; one in a Windows
// code page gets one warning, at its first byte that is not UTF-8.
TEST(CheckWarnings, Encodings) {
  // A single destination with one source, "Wave", against which the decoded names are matched.
  SimulatedMixer legacy;
  legacy.AddDestination("Speakers", {Volume(100), Mute(0)});
  legacy.AddSource(0, "Wave", {Volume(200)});
  using namespace std::string_literals;
  // FF FE is the little-endian UTF-16 byte-order mark, and each ASCII character is followed by a
  // NUL byte. The file is read as its text, "[a]", "Wave", "5", and draws no warning.
  EXPECT_EQ(Warnings(legacy,
                     "\xFF\xFE[\0a\0]\0\r\0\n\0W\0a\0v\0e\0\r\0\n\0"
                     "5\0\r\0\n\0"s),
            "");
  EXPECT_EQ(Warnings(legacy, "[Lautst\xE4rke]\nWave\n5\n\xE4\n1\n"),
            "f:1: warning: column 8 holds the byte 0xE4, which is not UTF-8: "
            "names are matched byte for byte with the device's UTF-8 names, "
            "so save the file as UTF-8\n"
            "f:4: warning: \"\xE4\" matches no line of destination 0 "
            "\"Speakers\": it is passed over; nearest: \"Wave\", "
            "\"Speakers\"\n");
  // UTF-16 without a byte-order mark (as some editors save "Unicode"): said
  // what it is and how to save it, first, before the NUL bytes of each line.
  const struct {
    // The two layouts differ in whether each NUL follows or precedes its character. "\0005" is a
    // NUL then '5', because an octal escape takes at most three digits.
    std::string text;
    const char* endian;
  } utf16[] = {
      {"[\0a\0]\0\r\0\n\0W\0a\0v\0e\0\r\0\n\0005\0\r\0\n\0"s, "little"},
      {"\0[\0a\0]\0\r\0\n\0W\0a\0v\0e\0\r\0\n\0005\0\r\0\n"s, "big"},
  };
  for (const auto& c : utf16) {
    const std::string warnings = Warnings(legacy, c.text);
    // Only the first warning line is compared; the NUL bytes of each line draw further warnings
    // after it.
    EXPECT_EQ(warnings.substr(0, warnings.find('\n') + 1),
              std::string("f: warning: the file is UTF-16 text (") + c.endian +
                  " endian) without a byte-order mark: a NUL byte beside "
                  "each character ends every name a run reads, so no entry "
                  "names a line; save it as UTF-8 (or as UTF-16 with a "
                  "byte-order mark, which Notepad's \"UTF-16 LE\" writes)\n");
  }
}

}  // namespace
