// What watch meets on Windows over time, against the in-process Core Audio
// objects of core_audio_endpoint_fakes.h: a headset plugged in, an endpoint
// unplugged and plugged back, the audio service stopping and running again,
// and a call that hangs.
// mixer_api.h declares MIXER_LONG_NAME_CHARS as a constant, which the
// platform headers define as a macro, so it must be read before them.
#include "mixer/endpoints/endpoint_mixer.h"
// (no blank line: the order matters)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ctl/watch_settings.h"
#include "events/core_audio/core_audio_events.h"
#include "mixer/apply_settings.h"
#include "mixer/windows/bounded_endpoint_system.h"
#include "support/core_audio/core_audio_endpoint_fakes.h"
#include "support/show_error_recorder.h"
#include "support/table_from_text.h"
#include "support/test_file_path.h"

namespace {

constexpr wchar_t SPEAKERS[] = L"{0.0.0.00000000}.{spk}";
constexpr wchar_t HEADSET[] = L"{0.0.0.00000000}.{hs}";
constexpr wchar_t MICROPHONE[] = L"{0.0.1.00000000}.{mic}";

// A USB headset unplugged and plugged back keeps its identifier, but is a
// new device with a new session manager: the programs that start on it are
// still heard, whether or not anything else was taken while it was away.
TEST(CoreAudioWatchTest, AnEndpointPluggedBackStillHasItsSessionsWatched) {
  for (const bool other_arrival_while_away : {false, true}) {
    SCOPED_TRACE(other_arrival_while_away ? "another arrival while away"
                                          : "plugged back at once");
    World world;
    world.Add(eRender, SPEAKERS, L"Speakers", true);
    Device& first = world.Add(eRender, HEADSET, L"Headset");
    world.Add(eCapture, MICROPHONE, L"Microphone", true);
    world.programs = {{300, L"Teams.exe"}};
    {
      std::unique_ptr<DeviceEvents> events = CoreAudioDeviceEvents(world);
      std::string failure;
      ASSERT_TRUE(events->Start(failure)) << failure;
      ASSERT_NE(first.sessions.notification, nullptr);
      IMMNotificationClient* client = world.enumerator.client;

      world.Unplug(first);
      client->OnDeviceStateChanged(HEADSET, DEVICE_STATE_UNPLUGGED);
      if (other_arrival_while_away) {
        NotifyFromAnotherThread({client, MICROPHONE, DEVICE_STATE_ACTIVE});
        EXPECT_EQ(events->Next().line.name, "Microphone");
        EXPECT_EQ(first.sessions.notification, nullptr)
            << "let go of while the headset is away";
      }
      Device& back = world.Add(eRender, HEADSET, L"Headset");
      NotifyFromAnotherThread({client, HEADSET, DEVICE_STATE_ACTIVE});
      DeviceEvent event = events->Next();
      EXPECT_EQ(event.kind, DeviceEvent::Kind::kArrived);
      EXPECT_EQ(event.line.name, "Headset");
      EXPECT_EQ(first.sessions.notification, nullptr);
      EXPECT_EQ(first.sessions.notification_references_left, 1u)
          << "unregistered from the old device, still held by its owner";
      EXPECT_TRUE(back.sessions.list.counted);
      ASSERT_NE(back.sessions.notification, nullptr) << "not registered";

      SessionCreated(back.sessions, back.sessions.Add(L"{teams}", L"", 300));
      event = events->Next();
      EXPECT_EQ(event.line.destination, APPLICATIONS_DESTINATION);
      EXPECT_EQ(event.line.name, "Teams.exe");
    }
    for (const auto& d : world.devices) {
      EXPECT_EQ(d->sessions.notification, nullptr) << "unregistered at exit";
    }
    EXPECT_TRUE(world.Balanced());
    EXPECT_TRUE(ComReleased());
  }
}

// What watch prints of the file at `path` until `events` stop it, its
// status 0.
std::string WatchPrinted(const ApplyMixer& mixer_for, DeviceEvents& events,
                         const std::string& path) {
  const std::string log = TestFilePath("watch.log");
  std::FILE* out = std::fopen(log.c_str(), "wb");
  EXPECT_NE(out, nullptr);
  if (out == nullptr) return "";
  std::string failure;
  EXPECT_EQ(WatchSettings(mixer_for, events, path.c_str(), out, failure), 0)
      << failure;
  std::fclose(out);
  std::string printed;
  {
    std::ifstream in(log, std::ios::binary);
    printed.assign(std::istreambuf_iterator<char>(in),
                   std::istreambuf_iterator<char>());
  }
  std::remove(log.c_str());
  return printed;
}

// The events of a watch whose audio service stops just as an endpoint
// arrives, and comes back after two tries; the end once the source has
// told of the system back.
class ServiceRestart : public DeviceEvents {
 public:
  explicit ServiceRestart(World& world)
      : world_(world), events_(CoreAudioDeviceEvents(world)) {}

  bool Start(std::string& failure) override { return events_->Start(failure); }
  void Post(DeviceEvent event) override { events_->Post(std::move(event)); }
  DeviceEvent Next() override {
    if (++calls_ > 1) {
      // What the source registered anew.
      client_back = world_.enumerator.client != nullptr;
      sessions_back = world_.devices[0]->sessions.notification != nullptr;
      return DeviceEvent{};
    }
    IMMNotificationClient* client = world_.enumerator.client;
    world_.StopService(2);
    // The service lost what was set.
    world_.devices[0]->volume.level = 1.0f;
    NotifyFromAnotherThread({client, SPEAKERS, DEVICE_STATE_ACTIVE});
    return events_->Next();
  }
  // Nothing is tried again over a system that does not tell a call it left
  // unanswered.
  DeviceEvent NextBefore(std::chrono::steady_clock::time_point) override {
    return Next();
  }
  bool SystemAnswered() const override { return events_->SystemAnswered(); }
  bool StopAsked() const override { return events_->StopAsked(); }

  bool client_back = false;
  bool sessions_back = false;

 private:
  World& world_;
  std::unique_ptr<DeviceEvents> events_;
  int calls_ = 0;
};

TEST(CoreAudioWatchTest, AServiceBackGetsTheWholeFileOnce) {
  World world;
  world.Add(eRender, SPEAKERS, L"Speakers", true);
  const std::string path = TestFilePath("watched.txt");
  const std::string log = TestFilePath("watch.log");
  std::ofstream(path, std::ios::binary) << "[Playback]\nSpeakers\n40000\n";
  {
    CoreAudioSystem system(world);
    const ApplyMixer mixer_for = [&](const EndpointLine* arrival) {
      return std::make_unique<EndpointMixer>(system, arrival);
    };
    ServiceRestart events(world);
    std::FILE* out = std::fopen(log.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::string failure;
    EXPECT_EQ(WatchSettings(mixer_for, events, path.c_str(), out, failure), 0)
        << failure;
    std::fclose(out);
    EXPECT_TRUE(events.client_back);
    EXPECT_TRUE(events.sessions_back);
  }
  EXPECT_EQ(world.devices[0]->volume.level, 40000.0f / 65535);
  std::ifstream in(log, std::ios::binary);
  const std::string printed((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
  in.close();
  // The start's apply and the one after the service came back; the
  // arrival met the service gone and is covered by the whole file.
  std::size_t wholes = 0;
  for (std::size_t at = printed.find("the whole file"); at != std::string::npos;
       at = printed.find("the whole file", at + 1)) {
    ++wholes;
  }
  EXPECT_EQ(wholes, 2u) << printed;
  EXPECT_EQ(printed.find("arrived"), std::string::npos) << printed;
  std::remove(path.c_str());
  std::remove(log.c_str());
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

// Core Audio's events, with one thing done to the world at the first wait
// (a device plugged in, a program that starts to play), and then the end.
class OneEvent : public DeviceEvents {
 public:
  OneEvent(World& world, std::function<void(World&)> happen)
      : world_(world),
        happen_(std::move(happen)),
        events_(CoreAudioDeviceEvents(world)) {}

  bool Start(std::string& failure) override { return events_->Start(failure); }
  void Post(DeviceEvent event) override { events_->Post(std::move(event)); }
  DeviceEvent Next() override {
    if (happened_) return DeviceEvent{};
    happened_ = true;
    happen_(world_);
    return events_->Next();
  }
  DeviceEvent NextBefore(std::chrono::steady_clock::time_point) override {
    return Next();
  }
  bool SystemAnswered() const override { return events_->SystemAnswered(); }
  bool StopAsked() const override { return events_->StopAsked(); }

 private:
  World& world_;
  std::function<void(World&)> happen_;
  std::unique_ptr<DeviceEvents> events_;
  bool happened_ = false;
};

// What watch prints over `world` with `settings` as its file, while
// `happen` is done to the world once.
std::string WatchWhile(World& world, const std::string& settings,
                       std::function<void(World&)> happen) {
  const std::filesystem::path folder(testing::TempDir());
  const std::string path = (folder / "watched.txt").string();
  std::ofstream(path, std::ios::binary) << settings;
  std::string printed;
  {
    CoreAudioSystem system(world);
    const ApplyMixer mixer_for = [&](const EndpointLine* arrival) {
      return std::make_unique<EndpointMixer>(system, arrival);
    };
    OneEvent events(world, std::move(happen));
    printed = WatchPrinted(mixer_for, events, path);
  }
  std::remove(path.c_str());
  return printed;
}

// watch: a headset plugged in whose entry has "C" becomes the default
// communications device, the default staying what it is.
TEST(CoreAudioRolesTest, WatchMakesAnArrivingHeadsetTheOneForCalls) {
  World world;
  world.Add(eRender, SPEAKERS, L"Speakers", true);
  const std::string printed = WatchWhile(
      world, "[Playback]\nSpeakers\n40000,S\nHeadset\n30000,C\n", [](World& w) {
        w.Add(eRender, HEADSET, L"Headset");
        NotifyFromAnotherThread({w.enumerator.client, HEADSET, 0});
      });
  EXPECT_EQ(world.Roles(),
            "Speakers: console multimedia\n"
            "Headset: communications\n");
  EXPECT_EQ(world.devices[1]->volume.level, 30000.0f / 65535);
  EXPECT_NE(printed.find("Playback \"Headset\" arrived: \"Headset\" 30000,C\n"),
            std::string::npos)
      << printed;
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

// watch: a program that starts to play on the speakers, sent by the file
// to the headset, is given the headset before its level is set.
TEST(CoreAudioWatchTest, AProgramThatStartsIsSentToItsDevice) {
  World world;
  world.Add(eRender, SPEAKERS, L"Speakers", true);
  world.Add(eRender, HEADSET, L"Headset");
  world.programs = {{400, L"Router.exe"}};
  Faults route_faults;
  PolicyConfigFactory factory(route_faults,
                              IID_KelvaronAudioPolicyConfigFactory);
  world.routes.factory = &factory;
  std::vector<float> level_when_routed;
  factory.on_set = [&] {
    level_when_routed.push_back(
        world.devices[0]->sessions.list.sessions.back()->level);
  };
  WatchWhile(world,
             "[Playback]\n[Recording]\n[Applications]\n"
             "Router.exe > Headset\n16384\n",
             [](World& w) {
               SessionManager& speakers = w.devices[0]->sessions;
               SessionCreated(speakers, speakers.Add(L"{router}", L"", 400));
             });
  ASSERT_EQ(factory.sets.size(), 2u);
  EXPECT_EQ(factory.sets[0].process, 400u);
  EXPECT_EQ(factory.sets[0].device,
            std::wstring(L"\\\\?\\SWD#MMDEVAPI#") + HEADSET +
                L"#{e6327cad-dcec-4949-ae8a-991e976a79d2}");
  EXPECT_EQ(level_when_routed, (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(world.devices[0]->sessions.list.sessions.back()->level,
            16384.0f / 65535);
  EXPECT_TRUE(factory.Balanced());
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

// A Core Audio system that tells when it is gone, with all it held.
struct Ended {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Ended() { SetEvent(event); }
};
class TellingSystem : private Ended, public CoreAudioSystem {
 public:
  TellingSystem(World& world, HANDLE* ended) : CoreAudioSystem(world) {
    *ended = Ended::event;
  }
};

// A write that never returns ends its apply with its notice within
// the bound; the next apply, on a thread and system of its own, sets
// the device.
TEST(CoreAudioWatchTest, AHungCallEndsItsApplyWithinTheBound) {
  World world;
  Device& speakers = world.Add(eRender, SPEAKERS, L"Speakers", true);
  HANDLE answer = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  speakers.volume.hang = answer;
  HANDLE first_ended = nullptr;
  HANDLE second_ended = nullptr;
  const auto apply = [&](HANDLE* ended) {
    BoundedEndpointSystem system(
        [&world, ended] {
          return std::unique_ptr<EndpointSystem>(
              std::make_unique<TellingSystem>(world, ended));
        },
        std::chrono::milliseconds(300));
    EndpointMixer mixer(system);
    ApplySettings(mixer, *TableFromText("[Playback]\nSpeakers\n30000,M\n"),
                  TestNotices());
    return system.Unanswered();
  };
  TakeNotices();
  EXPECT_TRUE(apply(&first_ended));
  const Notices notices = TakeNotices();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices[0], "mixerSetControlDetails error");
  EXPECT_FALSE(speakers.volume.muted) << "nothing after the hung call";

  speakers.volume.hang = nullptr;
  EXPECT_FALSE(apply(&second_ended));
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_TRUE(speakers.volume.muted);
  EXPECT_EQ(WaitForSingleObject(second_ended, 0), WAIT_OBJECT_0);

  // The service answers at last: the thread left to itself lets go of
  // everything it held, and ends.
  SetEvent(answer);
  EXPECT_EQ(WaitForSingleObject(first_ended, 10000), WAIT_OBJECT_0);
  CloseHandle(answer);
  CloseHandle(first_ended);
  CloseHandle(second_ended);
  EXPECT_TRUE(world.Balanced());
}

// The events of Core Audio until the speakers have `level`, or 10 s have
// passed without an event: then the end.
class UntilLevel : public DeviceEvents {
 public:
  UntilLevel(World& world, float level)
      : world_(world), level_(level), events_(CoreAudioDeviceEvents(world)) {}

  bool Start(std::string& failure) override { return events_->Start(failure); }
  void Post(DeviceEvent event) override { events_->Post(std::move(event)); }
  bool SystemAnswered() const override { return events_->SystemAnswered(); }
  bool StopAsked() const override { return events_->StopAsked(); }
  DeviceEvent NextBefore(std::chrono::steady_clock::time_point until) override {
    ++waits_with_a_time;
    return events_->NextBefore(until);
  }
  DeviceEvent Next() override {
    if (world_.devices[0]->volume.level == level_) return DeviceEvent{};
    const DeviceEvent event = events_->NextBefore(
        std::chrono::steady_clock::now() + std::chrono::seconds(10));
    return event.kind == DeviceEvent::Kind::kIdle ? DeviceEvent{} : event;
  }

  int waits_with_a_time = 0;

 private:
  World& world_;
  float level_;
  std::unique_ptr<DeviceEvents> events_;
};

// Each apply's endpoints within a bound of their own, as watch has them.
struct BoundedSystem {
  BoundedEndpointSystem system;
};
class BoundedMixer : private BoundedSystem, public EndpointMixer {
 public:
  explicit BoundedMixer(BoundedEndpointSystem::Maker make)
      : BoundedSystem{{std::move(make), std::chrono::milliseconds(300)}},
        EndpointMixer(BoundedSystem::system) {}
};

// A driver that answers late once: the apply it hung ends unanswered at
// its bound and is tried again after a pause, as on Linux, and sets the
// device; the thread left to itself ends once the call returns.
TEST(CoreAudioWatchTest, AnApplyThatHungIsTriedAgain) {
  World world;
  Device& speakers = world.Add(eRender, SPEAKERS, L"Speakers", true);
  HANDLE answer = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  speakers.volume.hang_once = answer;
  const std::string path = TestFilePath("watched.txt");
  std::ofstream(path, std::ios::binary) << "[Playback]\nSpeakers\n30000\n";
  std::deque<HANDLE> ended;  // its places stay where they are
  std::string printed;
  {
    const ApplyMixer mixer_for = [&](const EndpointLine*) {
      HANDLE* end = &ended.emplace_back(nullptr);
      return std::make_unique<BoundedMixer>([&world, end] {
        return std::unique_ptr<EndpointSystem>(
            std::make_unique<TellingSystem>(world, end));
      });
    };
    UntilLevel events(world, 30000.0f / 65535);
    printed = WatchPrinted(mixer_for, events, path);
    EXPECT_GE(events.waits_with_a_time, 1) << "the retry waited for its time";
  }
  EXPECT_EQ(speakers.volume.level, 30000.0f / 65535);
  EXPECT_NE(printed.find("; the sound server did not answer, trying again\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("started, the whole file, tried again: \"Speakers\" "
                         "30000\n"),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("none is tried again"), std::string::npos) << printed;
  EXPECT_EQ(ended.size(), 2u);

  SetEvent(answer);
  for (HANDLE end : ended) {
    EXPECT_EQ(WaitForSingleObject(end, 10000), WAIT_OBJECT_0);
    CloseHandle(end);
  }
  CloseHandle(answer);
  std::remove(path.c_str());
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

// Each apply's system runs in a single-threaded apartment of its worker's
// own, opened when it starts and closed when it stops.
class ApartmentOfStart : public CoreAudioSystem {
 public:
  ApartmentOfStart(World& world, APTTYPE* type)
      : CoreAudioSystem(world), type_(type) {}
  bool Start() override {
    const bool started = CoreAudioSystem::Start();
    APTTYPEQUALIFIER qualifier{};
    if (FAILED(CoGetApartmentType(type_, &qualifier))) *type_ = APTTYPE_CURRENT;
    return started;
  }

 private:
  APTTYPE* type_;
};

TEST(CoreAudioWatchTest, EachApplyHasASingleThreadedApartmentOfItsOwn) {
  World world;
  world.Add(eRender, SPEAKERS, L"Speakers", true);
  APTTYPE type = APTTYPE_CURRENT;
  {
    BoundedMixer mixer([&world, &type] {
      return std::unique_ptr<EndpointSystem>(
          std::make_unique<ApartmentOfStart>(world, &type));
    });
    EXPECT_EQ(ApplySettings(mixer, *TableFromText("[Playback]\nSpeakers\n1\n"),
                            TestNotices()),
              WalkResult::kDone);
  }
  // The first single-threaded apartment of the process is its main one.
  EXPECT_TRUE(type == APTTYPE_STA || type == APTTYPE_MAINSTA) << type;
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

// A system that does not tell a call it left unanswered: watch says once
// that none is tried again.
TEST(CoreAudioWatchTest, ASystemThatCannotRetrySaysSo) {
  World world;
  world.Add(eRender, SPEAKERS, L"Speakers", true);
  // An arrival, after which the events end.
  const std::string printed =
      WatchWhile(world, "[Playback]\nSpeakers\n1\n", [](World& w) {
        NotifyFromAnotherThread(
            {w.enumerator.client, SPEAKERS, DEVICE_STATE_ACTIVE});
      });
  const std::size_t told = printed.find(
      "the sound system does not tell an apply it leaves unanswered: none is "
      "tried again\n");
  EXPECT_NE(told, std::string::npos) << printed;
  EXPECT_LT(told, printed.find("started, the whole file")) << printed;
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

}  // namespace
