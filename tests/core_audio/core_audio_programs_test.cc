// The programs' sessions through the Core Audio system: a run and a save
// over them, and a program sent to a playback device of its own.
#include "support/core_audio/core_audio_test_world.h"
// (no blank line: the order matters)
#include <string>
#include <vector>

#include "mixer/windows/bounded_endpoint_system.h"
#include "support/ctl_test_support.h"

namespace {

// The sessions of one run: every session of a named program, on any
// playback endpoint, and no other.
TEST(CoreAudioSessionsTest, ARunSetsEverySessionOfTheProgramsItNames) {
  World world;
  AddTypicalEndpoints(world);
  AddTypicalSessions(world);
  EXPECT_EQ(Walk(world,
                 "[Playback]\n[Recording]\n[Applications]\n"
                 "Discord.exe\n16384,M\n"
                 "System sounds\n3277\n"
                 "Spotify\n32768,S\n"
                 "spotify.exe\n100\n"
                 "Game.exe\n100\n"),
            WalkResult::kDone);
  // "S" is told after the volume and mute: there is no list to select in.
  EXPECT_EQ(TakeNotices(), Notices{"mixerGetLineControls error"});
  const std::vector<Session*>& speakers =
      world.devices[0]->sessions.list.sessions;
  const std::vector<Session*>& headphones =
      world.devices[1]->sessions.list.sessions;
  struct Want {
    const Session* session;
    float level;
    BOOL muted;
  };
  const Want wants[] = {
      {speakers[0], 16384.0f / 65535, TRUE},  // Discord.exe, on both
      {headphones[0], 16384.0f / 65535, TRUE},
      {speakers[1], 3277.0f / 65535, FALSE},     // the system's sounds
      {headphones[1], 32768.0f / 65535, FALSE},  // by display name alone
      {headphones[2], 1.0f, FALSE},              // Teams.exe, not named
      {headphones[3], 1.0f, FALSE},              // expired
  };
  for (const Want& w : wants) {
    EXPECT_EQ(w.session->level, w.level)
        << std::string(w.session->id.begin(), w.session->id.end());
    EXPECT_EQ(w.session->muted, w.muted);
  }

  CoreAudioSystem system(world);
  EndpointMixer mixer(system);
  EXPECT_EQ(StateText(mixer).substr(StateText(mixer).find("destination 2")),
            "destination 2 \"Applications\"\n"
            "  line      \"Applications\"   no volume\n"
            "  source 0  \"Discord.exe\"    volume 16384, muted\n"
            "  source 1  \"Spotify\"        volume 32768, not muted\n"
            "  source 2  \"System sounds\"  volume 3277, not muted\n"
            "  source 3  \"Teams.exe\"      volume 65535, not muted\n");
  EXPECT_TRUE(world.Balanced());
}

// A session whose endpoint went away refuses the write: the entry fails for
// it quietly, and the program's other session is set all the same.
TEST(CoreAudioSessionsTest, ASessionGoneWithItsEndpointFailsQuietly) {
  World world;
  AddTypicalEndpoints(world);
  AddTypicalSessions(world);
  Session& gone = *world.devices[1]->sessions.list.sessions[0];
  gone.gone = AUDCLNT_E_DEVICE_INVALIDATED;
  EXPECT_EQ(Walk(world,
                 "[Playback]\n[Recording]\n[Applications]\n"
                 "Discord.exe\n1000,M\n"),
            WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  const Session& other = *world.devices[0]->sessions.list.sessions[0];
  EXPECT_EQ(other.level, 1000.0f / 65535);
  EXPECT_TRUE(other.muted);
  EXPECT_EQ(gone.level, 0.5f);
  EXPECT_FALSE(gone.muted);
}

// save writes the programs playing, each at its loudest session's level;
// applied after every control has changed, the file gives them back.
TEST(CoreAudioSessionsTest, SaveWritesThePrograms) {
  World world;
  AddTypicalEndpoints(world);
  AddTypicalSessions(world);
  world.devices[0]->sessions.list.sessions[1]->muted = TRUE;
  const auto save = [&] {
    const SavedSettings saved = Save(world);
    EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
    return saved.text;
  };
  const std::string saved = save();
  EXPECT_EQ(saved.substr(saved.find("[Applications]")),
            "[Applications]\n"
            "Discord.exe\n65535\n"
            "Spotify\n65535\n"
            "System sounds\n65535,M\n"
            "Teams.exe\n65535\n");
  {
    CoreAudioSystem system(world);
    EndpointMixer mixer(system);
    ASSERT_TRUE(ChangeEveryControl(mixer));
    EXPECT_EQ(ApplyText(mixer, saved), 0);
  }
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(save(), saved);
  // The program's level is each session's now.
  EXPECT_EQ(world.devices[1]->sessions.list.sessions[0]->level, 1.0f);
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

// A program with a session on the speakers, and the device paths that give
// it the speakers or the headphones (the playback endpoints of
// AddTypicalEndpoints).
constexpr DWORD kRouter = 200;
const wchar_t kSpeakersPath[] =
    L"\\\\?\\SWD#MMDEVAPI#{0.0.0.00000000}.{b}"
    L"#{e6327cad-dcec-4949-ae8a-991e976a79d2}";
const wchar_t kHeadphonesPath[] =
    L"\\\\?\\SWD#MMDEVAPI#{0.0.0.00000000}.{a}"
    L"#{e6327cad-dcec-4949-ae8a-991e976a79d2}";
const char kRouteSettings[] =
    "[Playback]\n[Recording]\n[Applications]\n"
    "Router > Headphones\n16384\n";

Session& AddRouter(World& world) {
  world.programs = {{kRouter, L"Router.exe"}};
  return world.devices[0]->sessions.Add(L"{router}", L"Router", kRouter);
}

// A program sent to a device is given it in both roles of what it plays,
// then its level is set; once it plays there, a run of the same file sends
// it nowhere again. The first run goes through the bounded system of
// watch.
TEST(CoreAudioRoutesTest, ARunGivesTheProgramItsDeviceThenItsLevel) {
  World world;
  AddTypicalEndpoints(world);
  Session& router = AddRouter(world);
  Faults route_faults;
  PolicyConfigFactory factory(route_faults,
                              IID_KelvaronAudioPolicyConfigFactory);
  world.routes.factory = &factory;
  std::vector<float> level_when_routed;
  factory.on_set = [&] { level_when_routed.push_back(router.level); };
  TakeNotices();
  {
    BoundedEndpointSystem system(
        [&world] {
          return std::unique_ptr<EndpointSystem>(
              std::make_unique<CoreAudioSystem>(world));
        },
        std::chrono::milliseconds(10000));
    EndpointMixer mixer(system);
    EXPECT_EQ(
        ApplySettings(mixer, *TableFromText(kRouteSettings), TestNotices()),
        WalkResult::kDone);
  }
  EXPECT_EQ(TakeNotices(), Notices{});
  ASSERT_EQ(factory.sets.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(factory.sets[i].process, kRouter);
    EXPECT_EQ(factory.sets[i].flow, eRender);
    EXPECT_EQ(factory.sets[i].role, i == 0 ? eConsole : eMultimedia);
    EXPECT_EQ(factory.sets[i].device, kHeadphonesPath);
  }
  EXPECT_EQ(level_when_routed, (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(router.level, 16384.0f / 65535);

  // Windows moved its session to the headphones.
  std::erase(world.devices[0]->sessions.list.sessions, &router);
  world.devices[1]->sessions.list.sessions.push_back(&router);
  router.level = 1.0f;
  EXPECT_EQ(Walk(world, kRouteSettings), WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(factory.sets.size(), 2u);
  EXPECT_EQ(router.level, 16384.0f / 65535);
  EXPECT_TRUE(factory.Balanced());
}

// A program that plays on the speakers only because they are the default
// would leave them with the default: it is given them as its own device,
// once.
TEST(CoreAudioRoutesTest, AProgramThereByDefaultIsGivenTheDeviceAllTheSame) {
  World world;
  AddTypicalEndpoints(world);
  AddRouter(world);
  Faults route_faults;
  PolicyConfigFactory factory(route_faults,
                              IID_KelvaronAudioPolicyConfigFactory);
  world.routes.factory = &factory;
  const std::string settings =
      "[Playback]\n[Recording]\n[Applications]\n"
      "Router > Speakers (Realtek(R) Audio)\n16384\n";
  EXPECT_EQ(Walk(world, settings), WalkResult::kDone);
  ASSERT_EQ(factory.sets.size(), 2u);
  EXPECT_EQ(factory.sets[0].device, kSpeakersPath);
  EXPECT_EQ(Walk(world, settings), WalkResult::kDone);
  EXPECT_EQ(factory.sets.size(), 2u) << "given again";
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_TRUE(factory.Balanced());
}

// Where programs cannot be given a device (before Windows 10 1803, Wine),
// the entry still sets the program's level, and tells nothing.
TEST(CoreAudioRoutesTest, WithoutRoutesTheLevelIsSetQuietly) {
  World world;
  AddTypicalEndpoints(world);
  Session& router = AddRouter(world);
  EXPECT_EQ(Walk(world, kRouteSettings), WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(router.level, 16384.0f / 65535);
  EXPECT_EQ(world.routes.asked.size(), 1u);
}

// Moving one session: what each refusal comes to.
TEST(CoreAudioRoutesTest, MoveStreamOutcomes) {
  using StreamWrite = EndpointSystem::StreamWrite;
  const std::string kSpeakers = "{0.0.0.00000000}.{b}";
  const std::string kHeadphones = "{0.0.0.00000000}.{a}";
  const std::string kMicrophone = "{0.0.1.00000000}.{c}";
  struct Case {
    const char* what;
    const char* session;
    std::string endpoint;
    bool routes = true;
    bool expired = false;
    bool refused = false;
    StreamWrite want = StreamWrite::kFailed;
    std::size_t sets = 0;
  };
  const Case kCases[] = {
      {"a program", "{router}", kHeadphones, true, false, false,
       StreamWrite::kWritten, 2},
      {"the system's sounds", "{system}", kHeadphones},
      {"a session ended since it was listed", "{router}", kHeadphones, true,
       true, false, StreamWrite::kGone},
      {"Windows refuses", "{router}", kHeadphones, true, false, true},
      {"a recording endpoint", "{router}", kMicrophone},
      {"an endpoint not listed", "{router}", "{0.0.0.00000000}.{x}"},
      {"a session not listed", "{other}", kHeadphones},
      {"no routes here", "{router}", kHeadphones, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    World world;
    AddTypicalEndpoints(world);
    Session& router = AddRouter(world);
    world.devices[0]
        ->sessions.Add(L"{system}", L"@%SystemRoot%\\System32\\x.dll,-1", 0)
        .system_sounds = true;
    Faults route_faults;
    PolicyConfigFactory factory(route_faults,
                                IID_KelvaronAudioPolicyConfigFactory);
    // The program's own device is the speakers, where it plays.
    factory.SetRoute(kRouter, eConsole, kSpeakersPath);
    factory.SetRoute(kRouter, eMultimedia, kSpeakersPath);
    if (c.routes) world.routes.factory = &factory;
    {
      CoreAudioSystem system(world);
      std::vector<EndpointFacts> endpoints;
      std::vector<StreamFacts> streams;
      ASSERT_TRUE(system.Start());
      ASSERT_TRUE(system.Describe(&endpoints));
      ASSERT_TRUE(system.DescribeStreams(&streams));
      ASSERT_EQ(streams.size(), 2u);
      EXPECT_EQ(streams[0].endpoint, kSpeakers);
      EXPECT_EQ(system.capabilities().routes, c.routes);
      if (c.expired) router.state = AudioSessionStateExpired;
      if (c.refused) route_faults.fail_at = route_faults.calls + 1;
      EXPECT_EQ(system.RouteStream(c.session, c.endpoint), c.want);
    }
    EXPECT_EQ(factory.sets.size(), c.sets);
    EXPECT_TRUE(factory.Balanced());
    EXPECT_TRUE(world.Balanced());
    EXPECT_TRUE(ComReleased());
  }
}

}  // namespace
