// What watch hears on Windows over time, against the in-process Core Audio
// objects of core_audio_endpoint_fakes.h: an endpoint unplugged and plugged
// back, and the audio service stopping and running again.
// mixer_api.h declares MIXER_LONG_NAME_CHARS as a constant, which the
// platform headers define as a macro, so it must be read before them.
#include "mixer/endpoints/endpoint_mixer.h"
// (no blank line: the order matters)
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ctl/watch_settings.h"
#include "events/core_audio_events.h"
#include "mixer/core_audio/core_audio_endpoint_fakes.h"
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
        EXPECT_EQ(events->Next().endpoint.name, "Microphone");
        EXPECT_EQ(first.sessions.notification, nullptr)
            << "let go of while the headset is away";
      }
      Device& back = world.Add(eRender, HEADSET, L"Headset");
      NotifyFromAnotherThread({client, HEADSET, DEVICE_STATE_ACTIVE});
      DeviceEvent event = events->Next();
      EXPECT_EQ(event.kind, DeviceEvent::Kind::kArrived);
      EXPECT_EQ(event.endpoint.name, "Headset");
      EXPECT_EQ(first.sessions.notification, nullptr);
      EXPECT_EQ(first.sessions.notification_references_left, 1u)
          << "unregistered from the old device, still held by its owner";
      EXPECT_TRUE(back.sessions.list.counted);
      ASSERT_NE(back.sessions.notification, nullptr) << "not registered";

      SessionCreated(back.sessions, back.sessions.Add(L"{teams}", L"", 300));
      event = events->Next();
      EXPECT_EQ(event.endpoint.destination, APPLICATIONS_DESTINATION);
      EXPECT_EQ(event.endpoint.name, "Teams.exe");
    }
    for (const auto& d : world.devices) {
      EXPECT_EQ(d->sessions.notification, nullptr) << "unregistered at exit";
    }
    EXPECT_TRUE(world.Balanced());
    EXPECT_TRUE(ComReleased());
  }
}

// The events of a watch whose audio service stops just as an endpoint
// arrives, and comes back after two tries; the end once the source has
// told of the system back.
class ServiceRestart : public DeviceEvents {
 public:
  explicit ServiceRestart(World& world)
      : world_(world), events_(CoreAudioDeviceEvents(world)) {}

  bool Start(std::string& failure) override { return events_->Start(failure); }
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
    const ApplicationMixer mixer_for = [&](const EndpointLine* arrival) {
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
  // The start's application and the one after the service came back; the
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

}  // namespace
