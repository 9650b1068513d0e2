#include "mixer/endpoints/program_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

StreamFacts Stream(const char* id, const std::string& program,
                   bool system_sounds = false) {
  StreamFacts s;
  s.id = id;
  s.program = program;
  s.system_sounds = system_sounds;
  return s;
}

// One line per program, by name; the system's sounds one line whatever
// programs make them; names cut as devices' are; a stream of no program's
// in no line.
TEST(ProgramModelTest, OneLinePerProgramByName) {
  const std::string long_name = std::string(62, 'x') + "\xc3\xa4" + "yz";
  const std::vector<StreamFacts> streams = {
      Stream("s1", "mpv"),           Stream("s2", "Firefox"),
      Stream("s3", "Firefox", true), Stream("s4", ""),
      Stream("s5", "Firefox"),       Stream("s6", "", true),
      Stream("s7", long_name),       Stream("s8", std::string(62, 'x')),
  };
  struct Want {
    std::string name;
    std::vector<std::size_t> streams;
  };
  const std::vector<Want> wants = {
      {"Firefox", {1, 4}},
      {"System sounds", {2, 5}},
      {"mpv", {0}},
      {std::string(62, 'x'), {6, 7}},  // one name, once cut
  };
  const std::vector<ProgramLine> lines = BuildProgramLines(streams);
  ASSERT_EQ(lines.size(), wants.size());
  for (std::size_t i = 0; i < wants.size(); ++i) {
    EXPECT_EQ(lines[i].name, wants[i].name);
    EXPECT_EQ(lines[i].streams, wants[i].streams) << wants[i].name;
  }
  const EndpointLine line = LineOfStream(streams[2]);
  EXPECT_EQ(line.destination, APPLICATIONS_DESTINATION);
  EXPECT_EQ(line.id, "s3");
  EXPECT_EQ(line.name, SYSTEM_SOUNDS_LINE);
  EXPECT_STREQ(EndpointMixerDestinationName(APPLICATIONS_DESTINATION),
               "Applications");
  EXPECT_STREQ(EndpointMixerDestinationName(RECORDING_APPLICATIONS_DESTINATION),
               "Recording applications");
  EXPECT_STREQ(
      EndpointMixerDestinationName(RECORDING_APPLICATIONS_DESTINATION + 1), "");
}

// A recording stream is a line of "Recording applications", named by its
// program: the system's own sounds only play.
TEST(ProgramModelTest, ARecordingStreamIsAProgramRecording) {
  StreamFacts recording = Stream("r1", "Recorder", true);
  recording.flow = Flow::kRecording;
  const EndpointLine line = LineOfStream(recording);
  EXPECT_EQ(line.destination, RECORDING_APPLICATIONS_DESTINATION);
  EXPECT_EQ(line.flow, Flow::kRecording);
  EXPECT_EQ(line.name, "Recorder");
}

}  // namespace
