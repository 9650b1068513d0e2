// The "Applications" destination of the endpoint mixer over streams held in
// memory: what a walk writes to which stream, what the lines read, and the
// view for a stream that began.
#include "mixer/endpoints/program_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mixer/apply_settings.h"
#include "mixer/control_values.h"
#include "mixer/endpoints/endpoint_mixer.h"
#include "mixer/mixer_codes.h"
#include "support/ctl_test_support.h"
#include "support/described_system.h"
#include "support/show_error_recorder.h"
#include "support/table_from_text.h"

namespace {

using Items = std::vector<std::uint32_t>;

// A system whose first stream ends once the streams have been listed, and
// before anything is written to them.
class EndingSystem : public DescribedSystem {
 public:
  bool DescribeStreams(std::vector<StreamFacts>* facts) override {
    const bool listed = DescribedSystem::DescribeStreams(facts);
    if (end_first) streams[0].ended = true;
    return listed;
  }
  bool end_first = false;
};

class ProgramControlsTest : public testing::Test {
 protected:
  void SetUp() override { Fill(); }

  void Fill() {
    TakeNotices();
    system = EndingSystem();
    system.Add(Flow::kPlayback, "Speakers", true);
    system.AddStream("Player");        // stream-1
    system.AddStream("Game");          // stream-2
    system.AddStream("Player");        // stream-3
    system.AddStream("Player", true);  // stream-4: the system's sounds
  }

  WalkResult Apply(const std::string& settings,
                   const EndpointLine* arrival = nullptr) {
    EndpointMixer mixer(system, arrival);
    return ApplySettings(mixer, *TableFromText(settings), TestNotices());
  }

  // "level[,M]" of each stream, in order.
  std::vector<std::string> Streams() const {
    std::vector<std::string> states;
    for (const DescribedStream& s : system.streams) {
      states.push_back(std::to_string(s.facts.level) +
                       (s.facts.muted ? ",M" : ""));
    }
    return states;
  }

  EndingSystem system;
};

TEST_F(ProgramControlsTest, ARunSetsEveryStreamOfTheProgramsItNames) {
  struct Case {
    const char* what;
    const char* programs;  // the third section
    const char* fail;      // an operation of the system that fails
    Notices notices;
    std::vector<std::string> streams;
  };
  const Case cases[] = {
      {"volume and mute",
       "Player\n20000,M\n",
       "",
       {},
       {"20000,M", "65535", "20000,M", "65535"}},
      {"the system's sounds",
       "System sounds\n100\n",
       "",
       {},
       {"65535", "65535", "65535", "100"}},
      {"S: told after the volume and mute, there being no list",
       "Game\n300,S\n",
       "",
       Notices{"mixerGetLineControls error"},
       {"65535", "300", "65535", "65535"}},
      {"a program not playing",
       "Browser\n5\n",
       "",
       {},
       {"65535", "65535", "65535", "65535"}},
      {"a level above 65535 is refused",
       "Game\n65536\n",
       "",
       Notices{"mixerSetControlDetails error"},
       {"65535", "65535", "65535", "65535"}},
      {"a write the system refuses",
       "Player\n20000,M\n",
       "WriteStreamMute",
       Notices{"mixerSetControlDetails error"},
       {"20000", "65535", "20000", "65535"}},
      {"no streams listed: no destination, the devices set all the same",
       "Player\n1\n",
       "DescribeStreams",
       {},
       {"65535", "65535", "65535", "65535"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill();
    system.fail = c.fail;
    EXPECT_EQ(Apply(std::string("[Playback]\nSpeakers\n1000\n[Recording]\n"
                                "[Applications]\n") +
                    c.programs),
              WalkResult::kDone);
    EXPECT_EQ(TakeNotices(), c.notices);
    EXPECT_EQ(Streams(), c.streams);
    EXPECT_EQ(system["Speakers"].volume, 1000u);
  }
}

// A program's line reads as its loudest stream, muted when all its streams
// are.
TEST_F(ProgramControlsTest, ALineReadsAsItsLoudestStream) {
  system.streams[0].facts.level = 1000;
  system.streams[0].facts.muted = true;
  system.streams[2].facts.level = 40000;
  system.streams[1].facts.muted = true;
  EndpointMixer mixer(system);
  const std::string state = StateText(mixer);
  EXPECT_EQ(state.substr(state.find("destination 2")),
            "destination 2 \"Applications\"\n"
            "  line      \"Applications\"   no volume\n"
            "  source 0  \"Game\"           volume 65535, muted\n"
            "  source 1  \"Player\"         volume 40000, not muted\n"
            "  source 2  \"System sounds\"  volume 65535, not muted\n");
}

// A stream that ends between the listing and the write fails the entry for
// itself, quietly, and for no other stream.
TEST_F(ProgramControlsTest, AStreamThatEndsMidRunIsPassedOver) {
  system.end_first = true;
  EXPECT_EQ(Apply("[Playback]\n[Recording]\n[Applications]\nPlayer\n20000,M\n"
                  "Game\n300\n"),
            WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(Streams(),
            (std::vector<std::string>{"65535", "300", "20000,M", "65535"}));
}

// The view for a stream that began: the program's line is that stream
// alone, whatever other streams the program plays.
TEST_F(ProgramControlsTest, TheViewOfAStreamThatBeganReachesItAlone) {
  const EndpointLine began = LineOfStream(system.streams[2].facts);
  EXPECT_EQ(
      Apply("[Playback]\n[Recording]\n[Applications]\nPlayer\n20000\n", &began),
      WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(Streams(),
            (std::vector<std::string>{"65535", "65535", "20000", "65535"}));
}

// Only a program is sent to a device: a device's entry of that form names
// no line, and leaves the device as it is, without a notice.
TEST_F(ProgramControlsTest, ADeviceNamedWithAnArrowIsNoLine) {
  system.routes = true;
  EXPECT_EQ(Apply("[Playback]\nSpeakers > Speakers\n100\n"), WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(system.endpoints[0].volume, MAX_LEVEL);
}

// "PROGRAM > DEVICE": the program's streams move to that playback device
// before they get the entry's level; what cannot move leaves the rest of
// the entry applied.
TEST_F(ProgramControlsTest, ARouteMovesTheStreamsBeforeTheirLevel) {
  struct Case {
    const char* what;
    const char* programs;  // the third section
    bool routes;           // whether the system can move streams
    const char* refuses;   // a stream that will not move
    Notices notices;
    // Where each of Player's two streams plays after the run.
    std::vector<std::string> endpoints;
    std::vector<std::string> streams;
  };
  const Case cases[] = {
      {"moved, then set",
       "Player > Headset\n20000,M\n",
       true,
       "",
       {},
       {"id-Headset", "id-Headset"},
       {"20000,M", "65535", "20000,M", "65535"}},
      {"a twin by its number",
       "Player > Headset (2)\n20000\n",
       true,
       "",
       {},
       {"id-Headset+", "id-Headset+"},
       {"20000", "65535", "20000", "65535"}},
      {"the last \" > \" splits the name",
       "Player > Headset > x\n20000\n",
       true,
       "",
       {},
       {"id-Speakers", "id-Speakers"},
       {"65535", "65535", "65535", "65535"}},
      {"no such device: nothing moves, the level is set",
       "Player > Nowhere\n20000\n",
       true,
       "",
       {},
       {"id-Speakers", "id-Speakers"},
       {"20000", "65535", "20000", "65535"}},
      {"a stream that refuses: told, the others moved, the level set",
       "Player > Headset\n20000\n",
       true,
       "stream-1",
       Notices{"mixerSetControlDetails error"},
       {"id-Speakers", "id-Headset"},
       {"20000", "65535", "20000", "65535"}},
      {"a system that cannot move streams: the level alone, quietly",
       "Player > Headset\n20000\n",
       false,
       "",
       {},
       {"id-Speakers", "id-Speakers"},
       {"20000", "65535", "20000", "65535"}},
      {"a program named whole with \" > \" is that program",
       "Game > Headset\n300\n",
       true,
       "",
       {},
       {"id-Speakers", "id-Speakers"},
       {"65535", "65535", "65535", "65535", "300"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill();
    system.Add(Flow::kPlayback, "Headset");
    system.Add(Flow::kPlayback, "Headset");
    system.Add(Flow::kRecording, "Mic", true);
    for (DescribedStream& s : system.streams) s.facts.endpoint = "id-Speakers";
    system.AddStream("Game > Headset").facts.endpoint = "id-Speakers";
    system.routes = c.routes;
    system.refuses_to_move = c.refuses;
    EXPECT_EQ(Apply(std::string("[Playback]\n[Recording]\n[Applications]\n") +
                    c.programs),
              WalkResult::kDone);
    EXPECT_EQ(TakeNotices(), c.notices);
    EXPECT_EQ(system.streams[0].facts.endpoint, c.endpoints[0]);
    EXPECT_EQ(system.streams[2].facts.endpoint, c.endpoints[1]);
    EXPECT_EQ(system.streams[1].facts.endpoint, "id-Speakers");  // Game
    std::vector<std::string> streams = Streams();
    if (c.streams.size() < streams.size()) streams.pop_back();
    EXPECT_EQ(streams, c.streams);
    // Every move comes before the first level written.
    const auto first_level = std::find(system.calls.begin(), system.calls.end(),
                                       "WriteStreamVolume");
    EXPECT_EQ(std::find(first_level, system.calls.end(), "RouteStream"),
              system.calls.end());
  }
}

// A program already where its entry sends it is not moved again, and its
// route reads as that device; one playing on several devices reads as none.
TEST_F(ProgramControlsTest, ARouteInForceMovesNothing) {
  system.Add(Flow::kPlayback, "Headset");
  system.routes = true;
  system.streams[0].facts.endpoint = "id-Headset";
  system.streams[2].facts.endpoint = "id-Headset";
  system.streams[1].facts.endpoint = "id-Speakers";
  system.streams[3].facts.endpoint = "id-Headset";
  EXPECT_EQ(Apply("[Playback]\n[Recording]\n[Applications]\n"
                  "Player > Headset\n65535\n"),
            WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "RouteStream"),
            0);

  EndpointMixer mixer(system);
  MixerHandle device = 0;
  ASSERT_EQ(mixer.Open(0, &device), MIXER_OK);
  const auto route_of = [&](std::uint32_t source) {
    MixerLine line;
    line.dwDestination = APPLICATIONS_DESTINATION;
    line.dwSource = source;
    MixerControl route;
    ControlValues values;
    EXPECT_EQ(mixer.GetLineInfo(device, &line, MIXER_GETLINEINFOF_SOURCE),
              MIXER_OK);
    EXPECT_TRUE(
        FindControl(mixer, device, line, KELVARON_CONTROLTYPE_ROUTE, route));
    EXPECT_TRUE(ReadValues(mixer, device, route, values));
    return Items(values.items.begin(), values.items.begin() + values.count);
  };
  // The playback devices in their order: the default first.
  EXPECT_EQ(route_of(0), (Items{1, 0}));  // Game, on Speakers
  EXPECT_EQ(route_of(1), (Items{0, 1}));  // Player, on Headset
  system.streams[2].facts.endpoint = "id-Speakers";
  mixer.Close(device);
  ASSERT_EQ(mixer.Open(0, &device), MIXER_OK);
  EXPECT_EQ(route_of(1), (Items{0, 0}));  // on both
  mixer.Close(device);
}

// A program sent to a device stays there across the run's change of the
// default and a later one: the defaults come first, and a program that
// played there only because that device was the default is sent there
// again, as a device of its own.
TEST_F(ProgramControlsTest, ARouteHoldsAcrossAChangeOfTheDefault) {
  struct Case {
    const char* what;
    const char* playback;  // the first section
    const char* fail;      // an operation of the system that fails
    // Where Player plays after the run, and after the user makes "Other"
    // the default; how many moves the run asked for.
    const char* after_run;
    const char* after_click;
    long moves;
  };
  const Case cases[] = {
      {"the run makes Speakers the default", "Speakers\n65535,S\n", "",
       "id-Headset", "id-Headset", 2},
      {"a failed change of the default moves nothing", "Speakers\n65535,S\n",
       "MakeDefault", "id-Headset", "id-Other", 0},
      {"the headset stays the default: nothing to move", "Headset\n65535,S\n",
       "", "id-Headset", "id-Other", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill();
    system.Add(Flow::kPlayback, "Headset", true);
    system["Speakers"].facts.is_default = false;
    system.Add(Flow::kPlayback, "Other");
    system.routes = true;
    // Playing on the headset because it is the default.
    for (DescribedStream& s : system.streams) s.facts.endpoint = "id-Headset";
    system.fail = c.fail;
    EXPECT_EQ(Apply(std::string("[Playback]\n") + c.playback +
                    "[Recording]\n[Applications]\nPlayer > Headset\n65535\n"),
              WalkResult::kDone);
    TakeNotices();
    EXPECT_EQ(system.streams[0].facts.endpoint, c.after_run);
    EXPECT_EQ(system.streams[2].facts.endpoint, c.after_run);
    EXPECT_EQ(
        std::count(system.calls.begin(), system.calls.end(), "RouteStream"),
        c.moves);
    system.fail.clear();
    ASSERT_TRUE(system.MakeDefault("id-Other"));
    EXPECT_EQ(system.streams[0].facts.endpoint, c.after_click);
    EXPECT_EQ(system.streams[2].facts.endpoint, c.after_click);
    EXPECT_EQ(system.streams[1].facts.endpoint, "id-Other");  // Game follows
  }
}

// The programs recording are the fourth destination's, over the recording
// devices: its entries move and set the recording streams alone, the third
// section's the playing ones alone; a stream recording what a playback
// device plays stays where it is. A system that does not list them has no
// fourth destination, and its section is passed over.
TEST_F(ProgramControlsTest, ProgramsRecordingHaveTheirOwnDestination) {
  struct Case {
    const char* what;
    const char* sections;  // the third and fourth
    bool lists_recording;
    // Where Player's recording streams record from after the run (the
    // second records a monitor), and every stream's state.
    std::vector<std::string> endpoints;
    std::vector<std::string> streams;
  };
  const Case cases[] = {
      {"moved to a recording device, then set",
       "[Applications]\n[Recording applications]\nPlayer > Desk mic\n"
       "20000,M\n",
       true,
       {"id-Desk mic", ""},
       {"65535", "65535", "65535", "65535", "20000,M", "65535", "20000,M"}},
      {"a plain entry: level and mute where they record",
       "[Applications]\n[Recording applications]\nPlayer\n100,M\n",
       true,
       {"id-Mic", ""},
       {"65535", "65535", "65535", "65535", "100,M", "65535", "100,M"}},
      {"the playing program's entry leaves its recording alone",
       "[Applications]\nPlayer > Headset\n300\n[Recording applications]\n",
       true,
       {"id-Mic", ""},
       {"300", "65535", "300", "65535", "65535", "65535", "65535"}},
      {"a playback device is no place to record from: the level alone",
       "[Applications]\n[Recording applications]\nPlayer > Headset\n200\n",
       true,
       {"id-Mic", ""},
       {"65535", "65535", "65535", "65535", "200", "65535", "200"}},
      {"a system without programs recording passes the section over",
       "[Applications]\n[Recording applications]\nPlayer > Desk mic\n200\n",
       false,
       {"id-Mic", ""},
       {"65535", "65535", "65535", "65535", "65535", "65535", "65535"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill();
    system.Add(Flow::kPlayback, "Headset");
    system.Add(Flow::kRecording, "Mic", true);
    system.Add(Flow::kRecording, "Desk mic");
    system.routes = true;
    for (std::size_t s = 0; s < 4; ++s) {
      system.streams[s].facts.endpoint = "id-Speakers";
    }
    system.AddRecordingStream("Player");  // stream-5
    system.AddRecordingStream("Recorder");
    DescribedStream& monitor = system.AddRecordingStream("Player");
    monitor.facts.endpoint.clear();
    monitor.facts.records_playback = true;
    system.lists_recording = c.lists_recording;
    EXPECT_EQ(Apply(std::string("[Playback]\n[Recording]\n") + c.sections),
              WalkResult::kDone);
    EXPECT_EQ(TakeNotices(), Notices{});
    EXPECT_EQ(system.streams[4].facts.endpoint, c.endpoints[0]);
    EXPECT_EQ(system.streams[6].facts.endpoint, c.endpoints[1]);
    EXPECT_EQ(system.streams[5].facts.endpoint, "id-Mic");  // Recorder
    EXPECT_EQ(Streams(), c.streams);
  }
}

// The view for a stream that began lists the playback devices: the stream
// is sent where its program's entry says.
TEST_F(ProgramControlsTest, AStreamThatBeganIsSentWhereItsProgramGoes) {
  system.Add(Flow::kPlayback, "Headset");
  system.routes = true;
  const EndpointLine began = LineOfStream(system.streams[2].facts);
  EXPECT_EQ(Apply("[Playback]\n[Recording]\n[Applications]\n"
                  "Player > Headset\n20000\n",
                  &began),
            WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(system.streams[0].facts.endpoint, "");
  EXPECT_EQ(system.streams[2].facts.endpoint, "id-Headset");
  EXPECT_EQ(Streams(),
            (std::vector<std::string>{"65535", "65535", "20000", "65535"}));
}

}  // namespace
