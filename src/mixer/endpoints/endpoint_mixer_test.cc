/*
 * Tests for EndpointMixer over a DescribedSystem, a described set of endpoints that records each
 * call asked of it in `calls` and can be made to fail one named call. Some tests drive the mixer
 * calls directly, in the order Open, line and control queries, Set/GetControlDetails, Close.
 * Others run ApplySettings on settings text parsed by TableFromText. Results are read back from
 * the endpoints' volume, mute and default facts, from the recorded calls, and from the notices
 * collected by TakeNotices. The twin tests add a KeptTwins store and a view limited to one
 * arriving endpoint.
 */
#include "mixer/endpoints/endpoint_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ctl/device_state.h"
#include "ctl/list_mixer.h"
#include "mixer/apply_settings.h"
#include "mixer/mixer_codes.h"
#include "notice/show_error.h"
#include "support/described_system.h"
#include "support/kept_twins.h"
#include "support/show_error_recorder.h"
#include "support/table_from_text.h"

namespace {

class EndpointMixerTest : public testing::Test {
 protected:
  // TakeNotices comes first so that each test compares only the notices of its own run. The third
  // argument marks the default of its direction: Speakers for playback, Line In for recording.
  void SetUp() override {
    TakeNotices();
    system.Add(Flow::kPlayback, "Speakers (Realtek(R) Audio)", true);
    system.Add(Flow::kPlayback, "Headphones");
    system.Add(Flow::kRecording, "Microphone (USB)");
    system.Add(Flow::kRecording, "Line In", true);
  }

  // Parses `settings` into a table and walks it over the fixture's mixer, with notices going to
  // the test record; returns the walk's result.
  WalkResult Apply(const std::string& settings) {
    return ApplySettings(mixer, *TableFromText(settings), TestNotices());
  }

  // A negative `source` asks for destination `d`'s own line, and any other value asks for that
  // source of `d`. The EXPECT reports a failed query at the call, and `line` is still returned so
  // the test can go on.
  MixerLine Line(MixerHandle h, std::uint32_t d, long source = -1) {
    MixerLine line;
    line.dwDestination = d;
    line.dwSource = source < 0 ? 0 : static_cast<std::uint32_t>(source);
    EXPECT_EQ(mixer.GetLineInfo(h, &line,
                                source < 0 ? MIXER_OBJECTF_HMIXER |
                                                 MIXER_GETLINEINFOF_DESTINATION
                                           : MIXER_GETLINEINFOF_SOURCE),
              MIXER_OK);
    return line;
  }

  // Looks up one control of `type` on `line` and copies whatever the lookup left in `control`,
  // even on failure, so callers must check the returned code first.
  std::uint32_t Lookup(MixerHandle h, const MixerLine& line, std::uint32_t type,
                       MixerControl* control) {
    MixerLineControls lookup;
    lookup.dwLineID = line.dwLineID;
    lookup.dwControlType = type;
    lookup.cControls = line.cControls;
    const std::uint32_t result = mixer.GetLineControls(
        h, &lookup, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
    *control = lookup.control;
    return result;
  }

  // Writes one channel of 4-byte items, taking the item count from the control itself. For a list
  // control each item selects or clears one source; for a volume control with no items a single
  // value is written. `items` is taken by value and lives until the call returns.
  std::uint32_t SetItems(MixerHandle h, const MixerControl& control,
                         std::vector<std::uint32_t> items) {
    MixerControlDetails details;
    details.dwControlID = control.dwControlID;
    details.cChannels = 1;
    details.cMultipleItems = control.cMultipleItems;
    details.cbDetails = 4;
    details.paDetails = items.data();
    return mixer.SetControlDetails(h, &details, MIXER_OBJECTF_HMIXER);
  }

  // Declared before `mixer`, so it is built first and outlives the mixer that is constructed on
  // it.
  DescribedSystem system;
  EndpointMixer mixer{system};
};

// With no programs listed there is one device with two destinations, and each destination line has
// one more control than its sources: the list.
TEST_F(EndpointMixerTest, PlaybackAndRecordingOverTheEndpoints) {
  ASSERT_EQ(mixer.GetNumDevs(), 1u);
  MixerHandle h = 0;
  ASSERT_EQ(mixer.Open(0, &h), MIXER_OK);
  MixerCaps caps;
  ASSERT_EQ(mixer.GetDevCaps(h, &caps), MIXER_OK);
  EXPECT_EQ(caps.cDestinations, 2u);

  struct Want {
    std::uint32_t d;
    long source;
    const char* name;
    std::uint32_t connections;
    std::uint32_t controls;
  };
  // Sources put the default first, then order by name. So Speakers is source 0 of Playback even
  // though "Headphones" sorts before it, and Line In is source 0 of Recording.
  const Want lines[] = {
      {0, -1, "Playback", 2, 3},  {0, 0, "Speakers (Realtek(R) Audio)", 0, 2},
      {0, 1, "Headphones", 0, 2}, {1, -1, "Recording", 2, 3},
      {1, 0, "Line In", 0, 2},    {1, 1, "Microphone (USB)", 0, 2},
  };
  std::vector<std::uint32_t> ids;
  for (const Want& w : lines) {
    const MixerLine line = Line(h, w.d, w.source);
    EXPECT_STREQ(line.szName, w.name);
    EXPECT_EQ(line.cConnections, w.connections) << w.name;
    EXPECT_EQ(line.cControls, w.controls) << w.name;
    ids.push_back(line.dwLineID);

    MixerControl control;
    EXPECT_EQ(Lookup(h, line, MIXERCONTROL_CONTROLTYPE_VOLUME, &control),
              MIXER_OK);
    EXPECT_EQ(control.cMultipleItems, 0u);
    EXPECT_EQ(Lookup(h, line, MIXERCONTROL_CONTROLTYPE_MUTE, &control),
              MIXER_OK);
    // No line has a mixer-type control, and only destination lines have a list. The list's item
    // count equals the destination's two connections.
    EXPECT_NE(Lookup(h, line, MIXERCONTROL_CONTROLTYPE_MIXER, &control),
              MIXER_OK);
    const bool is_destination = w.source < 0;
    EXPECT_EQ(
        Lookup(h, line, MIXERCONTROL_CONTROLTYPE_MUX, &control) == MIXER_OK,
        is_destination);
    if (is_destination) {
      EXPECT_EQ(control.cMultipleItems, 2u);
    }
  }
  // Line identifiers must be unique across destinations and sources alike, so that any ID names a
  // single line.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "IDs unique";

  // Destination 2 exists only when programs are listed (see the next test), so here it and source
  // 2 of Playback are one past the end.
  MixerLine past;
  past.dwDestination = 2;
  EXPECT_NE(mixer.GetLineInfo(h, &past, MIXER_OBJECTF_HMIXER), MIXER_OK);
  past.dwDestination = 0;
  past.dwSource = 2;
  EXPECT_NE(mixer.GetLineInfo(h, &past, MIXER_GETLINEINFOF_SOURCE), MIXER_OK);
  EXPECT_EQ(mixer.Close(h), MIXER_OK);
  // Close ends with the system's Stop.
  EXPECT_EQ(system.calls.back(), "Stop");
}

// Each line says what it is: "Playback" and "Recording" stand for their
// default device, and their devices come and go; "Applications" holds
// programs, which come and go too.
TEST_F(EndpointMixerTest, EachLineSaysWhatItIs) {
  // A playing stream makes "Applications" appear as destination 2, with the stream as its source
  // 0.
  system.AddStream("Player");
  MixerHandle h = 0;
  ASSERT_EQ(mixer.Open(0, &h), MIXER_OK);
  constexpr std::uint32_t kDevices =
      KELVARON_LINEF_SELECTED_SOURCE | KELVARON_LINEF_SOURCES_COME_AND_GO;
  constexpr std::uint32_t kPrograms =
      KELVARON_LINEF_PROGRAM | KELVARON_LINEF_SOURCES_COME_AND_GO;
  const struct {
    std::uint32_t d;
    long source;
    std::uint32_t kind;
  } lines[] = {{0, -1, kDevices},  {0, 0, 0},
               {1, -1, kDevices},  {1, 1, 0},
               {2, -1, kPrograms}, {2, 0, KELVARON_LINEF_PROGRAM}};
  // Only destination lines carry SOURCES_COME_AND_GO. Device sources such as the microphone,
  // source 1 of Recording, carry no kind flags, while a program source is marked PROGRAM alone.
  for (const auto& w : lines) {
    const MixerLine line = Line(h, w.d, w.source);
    EXPECT_EQ(line.fdwKind, w.kind) << line.szName;
  }
  EXPECT_EQ(mixer.Close(h), MIXER_OK);
}

// "S" on Headphones makes them the default, so the later "Playback 10000" lands on the headphones
// rather than on the speakers. The headphones end at 10000, overriding the 20000, and the speakers
// lose the default while keeping their own 30000 and mute.
TEST_F(EndpointMixerTest, WholeRun) {
  EXPECT_EQ(Apply("[Playback]\n"
                  "Playback\n50000\n"
                  "Speakers (Realtek(R) Audio)\n30000,M\n"
                  "Headphones\n20000,S\n"
                  // The destination line now stands for the headphones.
                  "Playback\n10000\n"
                  "[Recording]\n"
                  "Microphone (USB)\n40000,S\n"
                  "Line In\n0,M\n"),
            WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  DescribedEndpoint& speakers = system["Speakers (Realtek(R) Audio)"];
  EXPECT_EQ(speakers.volume, 30000u);
  EXPECT_TRUE(speakers.muted);
  EXPECT_FALSE(speakers.facts.is_default);
  DescribedEndpoint& headphones = system["Headphones"];
  EXPECT_EQ(headphones.volume, 10000u);
  EXPECT_FALSE(headphones.muted);
  EXPECT_TRUE(headphones.facts.is_default);
  DescribedEndpoint& mic = system["Microphone (USB)"];
  EXPECT_EQ(mic.volume, 40000u);
  EXPECT_TRUE(mic.facts.is_default);
  EXPECT_EQ(system["Line In"].volume, 0u);
  EXPECT_TRUE(system["Line In"].muted);
  EXPECT_EQ(system.calls.back(), "Stop");
}

// "C" makes a device the default for calls where the system keeps one apart
// (Windows), and the destination line stays the default; elsewhere it is no
// mark.
TEST_F(EndpointMixerTest, TheDefaultForCalls) {
  // Runs once with a calls role kept apart and once without, on a fresh system each time.
  for (const bool communications : {true, false}) {
    DescribedSystem desk;
    desk.communications = communications;
    desk.Add(Flow::kPlayback, "Speakers", true);
    desk.Add(Flow::kPlayback, "Headset");
    desk.Add(Flow::kRecording, "Microphone", true);
    desk.Add(Flow::kRecording, "Headset Microphone");
    for (DescribedEndpoint& e : desk.endpoints) {
      // Every endpoint starts muted, so that the unmute from "C" and "S" shows. The calls default
      // starts as the default only where the role exists.
      e.facts.is_communications_default = e.facts.is_default && communications;
      e.muted = true;
    }
    EndpointMixer m(desk);
    EXPECT_EQ(ApplySettings(m,
                            *TableFromText("[Playback]\n"
                                           "Headset\n20000,C\n"
                                           "Playback\n10000\n"
                                           "[Recording]\n"
                                           "Headset Microphone\n30000,S\n"
                                           "Microphone\n40000,C\n"),
                            TestNotices()),
              WalkResult::kDone);
    EXPECT_EQ(TakeNotices(), Notices{});
    const auto roles = [&](const char* name) {
      const EndpointFacts& f = desk[name].facts;
      return std::string(f.is_default ? "default" : "-") + " " +
             (f.is_communications_default ? "calls" : "-");
    };
    // With the role, "C" gives Headset and Microphone the calls role but not the default, so
    // "Playback 10000" still reaches the speakers. Headset Microphone's "S" takes the recording
    // default from Microphone. Without the role, "C" marks nothing and MakeCommunicationsDefault
    // is never called.
    if (communications) {
      EXPECT_EQ(roles("Speakers"), "default -");
      EXPECT_EQ(roles("Headset"), "- calls");
      EXPECT_EQ(roles("Headset Microphone"), "default -");
      EXPECT_EQ(roles("Microphone"), "- calls");
    } else {
      EXPECT_EQ(roles("Speakers"), "default -");
      EXPECT_EQ(roles("Headset"), "- -");
      EXPECT_EQ(roles("Headset Microphone"), "default -");
      EXPECT_EQ(roles("Microphone"), "- -");
      EXPECT_EQ(std::count(desk.calls.begin(), desk.calls.end(),
                           "MakeCommunicationsDefault"),
                0);
    }
    // Volume and mute as for "S"; "Playback" stays the default.
    EXPECT_EQ(desk["Headset"].volume, 20000u);
    EXPECT_FALSE(desk["Headset"].muted);
    EXPECT_EQ(desk["Speakers"].volume, 10000u);
    EXPECT_FALSE(desk["Microphone"].muted);
  }
}

// 65536 is one past the range: that write is refused with a notice and its "S" is dropped too, so
// the headphones stay at MAX_LEVEL and not default. The destination's 65535 still reaches the
// speakers, whose level it already is, so no WriteVolume is ever asked.
TEST_F(EndpointMixerTest, ALevelAboveTheRangeIsRefused) {
  EXPECT_EQ(Apply("[Playback]\nHeadphones\n65536,S\nPlayback\n65535\n"),
            WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{"mixerSetControlDetails error"});
  EXPECT_EQ(system["Headphones"].volume, MAX_LEVEL);
  EXPECT_FALSE(system["Headphones"].facts.is_default);
  EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "WriteVolume"),
            0);
}

// The Recording destination still exists with no sources, so looking up its controls fails with
// one notice, while the playback setting goes through.
TEST_F(EndpointMixerTest, NoRecordingEndpoint) {
  DescribedSystem bare;
  bare.Add(Flow::kPlayback, "Speakers", true);
  EndpointMixer only_playback(bare);
  EXPECT_EQ(ApplySettings(only_playback,
                          *TableFromText("[Playback]\nPlayback\n100\n"
                                         "[Recording]\nRecording\n200\n"),
                          TestNotices()),
            WalkResult::kDone);
  // The recording destination is there, with no line controls to set.
  EXPECT_EQ(TakeNotices(), Notices{"mixerGetLineControls error"});
  EXPECT_EQ(bare["Speakers"].volume, 100u);
}

TEST_F(EndpointMixerTest, FailuresOfTheSystem) {
  struct Case {
    const char* fail;
    WalkResult result;
    Notices notices;
    bool volume_written;
    bool made_default;
  };
  // Each case fails one system call. Start and Describe stop the run as fatal before any line is
  // set. Failing a volume read or write leaves both the volume and the default unset. Failing the
  // mute read still writes the volume and the default. A mute write is never asked here, because
  // the headphones are not muted. A failed MakeDefault leaves the volume written.
  const Case cases[] = {
      {"Start", WalkResult::kFatal, {"mixerGetNumDevs error"}, false, false},
      {"Describe", WalkResult::kFatal, {"mixerOpen error"}, false, false},
      {"ReadVolume",
       WalkResult::kDone,
       {"mixerGetControlDetails error"},
       false,
       false},
      {"WriteVolume",
       WalkResult::kDone,
       {"mixerSetControlDetails error"},
       false,
       false},
      {"ReadMute",
       WalkResult::kDone,
       {"mixerGetControlDetails error"},
       true,
       true},
      // The device is not muted: its mute is not written.
      {"WriteMute", WalkResult::kDone, {}, true, true},
      {"MakeDefault",
       WalkResult::kDone,
       {"mixerSetControlDetails eror"},
       true,
       false},
  };
  for (const Case& c : cases) {
    // A fresh system for each case keeps one failure from carrying into the next.
    DescribedSystem failing;
    failing.Add(Flow::kPlayback, "Speakers", true);
    failing.Add(Flow::kPlayback, "Headphones");
    failing.fail = c.fail;
    EndpointMixer m(failing);
    EXPECT_EQ(ApplySettings(m,
                            *TableFromText("[Playback]\nHeadphones\n"
                                           "20000,S\n"),
                            TestNotices()),
              c.result)
        << c.fail;
    EXPECT_EQ(TakeNotices(), c.notices) << c.fail;
    EXPECT_EQ(failing["Headphones"].volume == 20000u, c.volume_written)
        << c.fail;
    EXPECT_EQ(failing["Headphones"].facts.is_default, c.made_default) << c.fail;
  }
}

// The walk's writes are held, read back as written, and each endpoint is
// written once at the end with its final state: only what differs from it.
TEST_F(EndpointMixerTest, EachEndpointIsWrittenOnceWithItsFinalState) {
  // `calls` lists only writes and MakeDefault; `state` gives volume, "M" or "-" for mute, and
  // "default" or "-" for each device in turn.
  struct Case {
    const char* what;
    const char* file;
    const char* fail;
    const char* calls;  // the writes asked of the system, in order
    const char* state;  // speakers, headphones: volume, mute, default
    Notices notices;
  };
  // Headphones start at 20000 and muted. For example, two "S" leave them at 20000 and unmuted,
  // which needs one WriteMute. The speakers are already at 65535 and default, so the last "S" asks
  // nothing. "S then M" matches the starting volume and mute, so only MakeDefault is asked.
  const Case cases[] = {
      {"two S: only the last one's device becomes the default",
       "[Playback]\nHeadphones\n20000,S\nSpeakers\n65535,S\n",
       "",
       "WriteMute",
       "65535 - default, 20000 - -",
       {}},
      {"S then M: straight to muted and default",
       "[Playback]\nHeadphones\n20000,S\nHeadphones\n20000,M\n",
       "",
       "MakeDefault",
       "65535 - -, 20000 M default",
       {}},
      {"M then S: unmuted and default",
       "[Playback]\nHeadphones\n20000,M\nHeadphones\n30000,S\n",
       "",
       "WriteVolume WriteMute MakeDefault",
       "65535 - -, 30000 - default",
       {}},
      {"the destination line follows a held S",
       "[Playback]\nHeadphones\n20000,S\nPlayback\n10000,M\n",
       "",
       "WriteVolume MakeDefault",
       "65535 - -, 10000 M default",
       {}},
      {"a state already in force writes nothing",
       "[Playback]\nHeadphones\n20000,M\nSpeakers\n65535,S\n"
       "Headphones\n20000,M\n",
       "",
       "",
       "65535 - default, 20000 M -",
       {}},
      {"a failed final write: its notice, and nothing more of that device",
       "[Playback]\nHeadphones\n20000,M\nHeadphones\n30000,S\n"
       "Speakers\n100\n",
       "WriteMute", "WriteVolume WriteVolume WriteMute",
       "100 - default, 30000 M -", Notices{"mixerSetControlDetails error"}},
      {"a failed default: its notice", "[Playback]\nHeadphones\n20000,S\n",
       "MakeDefault", "WriteMute MakeDefault", "65535 - default, 20000 - -",
       Notices{"mixerSetControlDetails eror"}},
  };
  for (const Case& c : cases) {
    DescribedSystem desk;
    desk.Add(Flow::kPlayback, "Speakers", true);
    desk.Add(Flow::kPlayback, "Headphones");
    // These starting values let a final state match or differ from what is already in force.
    desk["Headphones"].volume = 20000;
    desk["Headphones"].muted = true;
    desk.fail = c.fail;
    EndpointMixer m(desk);
    EXPECT_EQ(ApplySettings(m, *TableFromText(c.file), TestNotices()),
              WalkResult::kDone)
        << c.what;
    EXPECT_EQ(TakeNotices(), c.notices) << c.what;
    std::string calls;
    // Reads, Start and Stop are left out, so the string holds only what changed the system, joined
    // by spaces.
    for (const std::string& call : desk.calls) {
      if (call.rfind("Write", 0) == 0 || call == "MakeDefault") {
        calls += (calls.empty() ? "" : " ") + call;
      }
    }
    EXPECT_EQ(calls, c.calls) << c.what;
    std::string state;
    for (const char* name : {"Speakers", "Headphones"}) {
      const DescribedEndpoint& e = desk[name];
      state += (state.empty() ? "" : ", ") + std::to_string(e.volume) +
               (e.muted ? " M " : " - ") +
               (e.facts.is_default ? "default" : "-");
    }
    EXPECT_EQ(state, c.state) << c.what;
  }
}

// A list write must select exactly one of its two items. Writing none, both, or the wrong item
// count is refused, and none of these reaches MakeDefault.
TEST_F(EndpointMixerTest, TheListTakesExactlyOneItem) {
  ASSERT_EQ(mixer.GetNumDevs(), 1u);
  MixerHandle h = 0;
  ASSERT_EQ(mixer.Open(0, &h), MIXER_OK);
  MixerControl mux;
  ASSERT_EQ(Lookup(h, Line(h, 0), MIXERCONTROL_CONTROLTYPE_MUX, &mux),
            MIXER_OK);
  EXPECT_NE(SetItems(h, mux, {0, 0}), MIXER_OK);
  EXPECT_NE(SetItems(h, mux, {1, 1}), MIXER_OK);
  MixerControl wrong = mux;
  wrong.cMultipleItems = 3;
  EXPECT_NE(SetItems(h, wrong, {0, 1, 0}), MIXER_OK);
  EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "MakeDefault"),
            0);

  // Selecting item 1 picks the headphones, source 1 of Playback. The read buffer is first filled
  // with 9 so that an unwritten item would show, and the default change is checked after Close.
  EXPECT_EQ(SetItems(h, mux, {0, 1}), MIXER_OK);  // the headphones
  std::uint32_t items[2] = {9, 9};
  MixerControlDetails read;
  read.dwControlID = mux.dwControlID;
  read.cChannels = 1;
  read.cMultipleItems = 2;
  read.cbDetails = 4;
  read.paDetails = items;
  ASSERT_EQ(mixer.GetControlDetails(h, &read, MIXER_OBJECTF_HMIXER), MIXER_OK);
  EXPECT_EQ(items[0], 0u);
  EXPECT_EQ(items[1], 1u);
  EXPECT_EQ(mixer.Close(h), MIXER_OK);
  EXPECT_TRUE(system["Headphones"].facts.is_default);
}

// Endpoints come and go while the device is open (a headset unplugged):
// a write reaches the endpoint it was meant for, or fails.
TEST_F(EndpointMixerTest, AnEndpointGoneAfterTheOpen) {
  MixerHandle h = 0;
  ASSERT_EQ(mixer.Open(0, &h), MIXER_OK);
  MixerControl speakers;
  MixerControl headphones;
  ASSERT_EQ(
      Lookup(h, Line(h, 0, 0), MIXERCONTROL_CONTROLTYPE_VOLUME, &speakers),
      MIXER_OK);
  ASSERT_EQ(
      Lookup(h, Line(h, 0, 1), MIXERCONTROL_CONTROLTYPE_VOLUME, &headphones),
      MIXER_OK);
  // The speakers were added first, so erasing begin() unplugs them and every later endpoint moves
  // down one index.
  system.endpoints.erase(system.endpoints.begin());  // the speakers

  // The speakers' write is still accepted and held. It fails at Close, yet Close returns OK. With
  // no walk to carry the notice, a recording presenter is swapped in and restored afterwards. The
  // microphone stays at MAX_LEVEL, so the held write did not land on whichever endpoint took the
  // speakers' old place.
  EXPECT_EQ(SetItems(h, headphones, {1234}), MIXER_OK);
  EXPECT_EQ(SetItems(h, speakers, {4321}), MIXER_OK);  // held
  // Closed without a walk to tell: the presenter tells the failure.
  const NoticePresenter before = SetNoticePresenter(RecordNotice);
  EXPECT_EQ(mixer.Close(h), MIXER_OK);
  SetNoticePresenter(before);
  EXPECT_EQ(TakeNotices(), Notices{"mixerSetControlDetails error"});
  EXPECT_EQ(system["Headphones"].volume, 1234u);
  EXPECT_EQ(system["Microphone (USB)"].volume, MAX_LEVEL);
}

// The view for an arriving twin: it alone among its twins, under the name of
// its number. One that arrives beside a device of its name comes after it,
// whatever their lasting identifiers: the device already there keeps its
// name, and its entry, and the walk never reaches it.
TEST_F(EndpointMixerTest, TheViewOfAnArrivingTwin) {
  // SetUp added four endpoints, so the two Desks are indexes 4 and 5. The arrival has the lower
  // lasting identifier, yet it is numbered 2 because the Desk already there keeps number 1. In the
  // view, "Desk (2)" reaches only the arrival, where the later 333 wins over 222, and "Desk"
  // reaches nothing.
  system.Add(Flow::kPlayback, "Desk");
  system.Add(Flow::kPlayback, "Desk");
  system.endpoints[4].facts.lasting_id = "usb-2";  // there first
  system.endpoints[5].facts.lasting_id = "usb-1";  // arrives
  const EndpointLine arrival = LineOfEndpoint(system.endpoints[5].facts);
  KeptTwins kept;
  EndpointMixer view(system, &arrival, &kept);
  EXPECT_EQ(ApplySettings(view,
                          *TableFromText("[Playback]\nDesk (2)\n222\n"
                                         "Desk\n111\nDesk (2)\n333\n"),
                          TestNotices()),
            WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(system.endpoints[5].volume, 333u);
  EXPECT_EQ(system.endpoints[4].volume, MAX_LEVEL);
  EXPECT_EQ(kept.numbers,
            (std::vector<TwinNumber>{{Flow::kPlayback, "Desk", "usb-2", 1},
                                     {Flow::kPlayback, "Desk", "usb-1", 2}}));
}

// A twin's name is its own whichever of its twins are present: the second
// alone keeps "(2)" and its entry, and list --ids tells whose the name not
// present now is.
TEST_F(EndpointMixerTest, TheSecondTwinAloneKeepsItsNameAndEntry) {
  // usb-1 sorts first, so it is "Desk" and takes 111, while usb-2 is "Desk (2)" and takes 222. The
  // numbers are kept with one write.
  system.Add(Flow::kPlayback, "Desk");
  system.Add(Flow::kPlayback, "Desk");
  system.endpoints[4].facts.lasting_id = "usb-1";
  system.endpoints[5].facts.lasting_id = "usb-2";
  KeptTwins kept;
  EndpointMixer twins(system, nullptr, &kept);
  const char* file = "[Playback]\nDesk\n111\nDesk (2)\n222\n";
  EXPECT_EQ(ApplySettings(twins, *TableFromText(file), TestNotices()),
            WalkResult::kDone);
  EXPECT_EQ(system.endpoints[5].volume, 222u);
  EXPECT_EQ(kept.writes, 1);

  // After usb-1 goes, usb-2 moves to index 4. Its volume is reset so that the second run's 222
  // shows it still answers to "Desk (2)", and "Desk" then matches nothing present.
  system.endpoints.erase(system.endpoints.begin() + 4);  // usb-1 unplugged
  system.endpoints[4].volume = MAX_LEVEL;
  EXPECT_EQ(ApplySettings(twins, *TableFromText(file), TestNotices()),
            WalkResult::kDone);
  EXPECT_EQ(system.endpoints[4].volume, 222u);
  EXPECT_EQ(kept.writes, 1) << "no new twin, nothing written";

  std::vector<std::map<std::string, std::string>> ids;
  // The lasting identifiers let the listing show the present twin's id under its line and the
  // absent "Desk" with usb-1.
  ASSERT_TRUE(twins.LastingIds(&ids));
  DeviceState state;
  std::string error;
  ASSERT_TRUE(ReadDeviceState(twins, state, error)) << error;
  const std::string listed = ListMixer(state, &ids);
  EXPECT_NE(listed.find("volume 222, not muted, not default\n"
                        "            id usb-2\n"),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find("  absent    \"Desk\"\n"
                        "            id usb-1\n"
                        "destination 1"),
            std::string::npos)
      << listed;
}

TEST_F(EndpointMixerTest, OneOpenDeviceAtATime) {
  MixerHandle h = 0;
  // Only device 0 exists, and it can be open once. A wrong handle, a second Close and caps after
  // Close are all refused.
  EXPECT_NE(mixer.Open(1, &h), MIXER_OK);
  ASSERT_EQ(mixer.Open(0, &h), MIXER_OK);
  MixerHandle second = 0;
  EXPECT_NE(mixer.Open(0, &second), MIXER_OK);
  EXPECT_NE(mixer.Close(h + 1), MIXER_OK);
  EXPECT_EQ(mixer.Close(h), MIXER_OK);
  EXPECT_NE(mixer.Close(h), MIXER_OK);
  MixerCaps caps;
  EXPECT_NE(mixer.GetDevCaps(h, &caps), MIXER_OK);
}

}  // namespace
