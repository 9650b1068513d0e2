// The streams of the sound server: how a sink input is named and known, and
// against a private server (started by tests/endpoints/endpoints_test.sh,
// which names it and a stream to end; skipped otherwise) a stream that ends
// between the listing and the write.
#include "mixer/pulse/pulse_streams.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "mixer/apply_settings.h"
#include "mixer/endpoints/endpoint_mixer.h"
#include "mixer/level_scale.h"
#include "mixer/pulse/pulse_system.h"
#include "support/show_error_recorder.h"
#include "support/table_from_text.h"

namespace {

// A sink input with `properties` ("key", "value", ...), at 50 % and 100 %.
PulseStream StreamWith(std::uint32_t index,
                       std::vector<const char*> properties) {
  pa_proplist* list = pa_proplist_new();
  for (std::size_t i = 0; i + 1 < properties.size(); i += 2) {
    pa_proplist_sets(list, properties[i], properties[i + 1]);
  }
  pa_sink_input_info info{};
  info.index = index;
  info.proplist = list;
  pa_cvolume_init(&info.volume);
  info.volume.channels = 2;
  info.volume.values[0] = PA_VOLUME_NORM / 2;
  info.volume.values[1] = PA_VOLUME_NORM;
  info.mute = 1;
  PulseStream stream = PulseStreamOf(info);
  pa_proplist_free(list);
  return stream;
}

TEST(PulseStreamsTest, ASinkInputIsNamedByItsProgramAndKnownByItsSerial) {
  struct Case {
    const char* what;
    std::vector<const char*> properties;
    const char* id;
    const char* program;
    bool system_sounds;
  };
  const Case cases[] = {
      {"application.name first",
       {"application.name", "Firefox", "application.process.binary", "firefox"},
       "sink-input#7",
       "Firefox",
       false},
      {"else the binary",
       {"application.process.binary", "mpv"},
       "sink-input#7",
       "mpv",
       false},
      {"neither", {"media.name", "Playback"}, "sink-input#7", "", false},
      {"an event sound",
       {"application.name", "Desktop", "media.role", "event"},
       "sink-input#7",
       "Desktop",
       true},
      {"PipeWire's serial",
       {"application.name", "Firefox", "object.serial", "1234"},
       "sink-input#7/1234",
       "Firefox",
       false},
  };
  for (const Case& c : cases) {
    const PulseStream stream = StreamWith(7, c.properties);
    EXPECT_EQ(stream.facts.id, c.id) << c.what;
    EXPECT_EQ(stream.facts.program, c.program) << c.what;
    EXPECT_EQ(stream.facts.system_sounds, c.system_sounds) << c.what;
    EXPECT_EQ(stream.facts.level, MAX_LEVEL) << "its loudest channel";
    EXPECT_TRUE(stream.facts.muted);
  }
  // The same index with another serial (PipeWire gave it to another
  // object), or another program: not the stream listed.
  const PulseStream listed = StreamWith(7, {"application.name", "A"});
  EXPECT_TRUE(SameStream(listed, StreamWith(7, {"application.name", "A"})));
  EXPECT_FALSE(SameStream(listed, StreamWith(7, {"application.name", "B"})));
  EXPECT_FALSE(SameStream(
      listed, StreamWith(7, {"application.name", "A", "object.serial", "9"})));
}

// The levels of the streams of `program` a new connection finds.
std::vector<std::uint32_t> LevelsOf(const std::string& program) {
  PulseSystem system;
  std::vector<StreamFacts> streams;
  std::vector<std::uint32_t> levels;
  if (!system.Start() || !system.DescribeStreams(&streams)) return levels;
  for (const StreamFacts& s : streams) {
    if (s.program == program) levels.push_back(s.level);
  }
  return levels;
}

// A playback device that is not the default, by identifier and name, and
// the devices the streams of `program` play to, as a new connection finds
// them.
struct Elsewhere {
  std::string id;
  std::string name;
};
Elsewhere NotTheDefaultSink() {
  PulseSystem system;
  std::vector<EndpointFacts> endpoints;
  if (system.Start() && system.Describe(&endpoints)) {
    for (const EndpointFacts& e : endpoints) {
      if (e.flow == Flow::kPlayback && !e.is_default) return {e.id, e.name};
    }
  }
  return {};
}
std::vector<std::string> SinksOf(const std::string& program) {
  PulseSystem system;
  std::vector<EndpointFacts> endpoints;
  std::vector<StreamFacts> streams;
  std::vector<std::string> sinks;
  if (!system.Start() || !system.Describe(&endpoints) ||
      !system.DescribeStreams(&streams)) {
    return sinks;
  }
  for (const StreamFacts& s : streams) {
    if (s.program == program) sinks.push_back(s.endpoint);
  }
  return sinks;
}

// Ends the process KELVARON_ENDING_STREAM (a stream of
// KELVARON_ENDING_PROGRAM) once the streams have been listed, and waits
// until the server has let its stream go.
class EndingOnListing : public PulseSystem {
 public:
  bool DescribeStreams(std::vector<StreamFacts>* streams) override {
    const bool listed = PulseSystem::DescribeStreams(streams);
    if (ended_) return listed;
    ended_ = true;
    const std::string program = getenv("KELVARON_ENDING_PROGRAM");
    const std::size_t before = LevelsOf(program).size();
    kill(atoi(getenv("KELVARON_ENDING_STREAM")), SIGTERM);
    for (int tries = 0; tries < 100 && LevelsOf(program).size() == before;
         ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LT(LevelsOf(program).size(), before) << "the stream did not end";
    return listed;
  }

 private:
  bool ended_ = false;
};

TEST(PulseStreamsTest, AStreamThatEndsMidRunIsPassedOverQuietly) {
  if (getenv("KELVARON_ENDING_STREAM") == nullptr) {
    GTEST_SKIP() << "no private server with a stream to end";
  }
  const std::string program = getenv("KELVARON_ENDING_PROGRAM");
  // Sent to another device as well: the stream that ended is not moved
  // either, quietly.
  const Elsewhere sink = NotTheDefaultSink();
  ASSERT_FALSE(sink.id.empty()) << "a second sink";
  TakeNotices();
  EndingOnListing system;
  EndpointMixer mixer(system);
  EXPECT_EQ(
      ApplySettings(mixer,
                    *TableFromText("[Playback]\n[Recording]\n"
                                   "[Applications]\n" +
                                   program + " > " + sink.name + "\n12345\n"),
                    TestNotices()),
      WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(LevelsOf(program), std::vector<std::uint32_t>{12345})
      << "the stream left is set";
  EXPECT_EQ(SinksOf(program), std::vector<std::string>{sink.id})
      << "the stream left is moved";
}

}  // namespace
