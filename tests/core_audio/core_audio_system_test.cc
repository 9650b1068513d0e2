// The Core Audio code, the system and the source of device events, against
// in-process objects of its own: an enumerator, collections, devices,
// property stores, endpoint volumes and a policy config, each a real COM
// object with a real vtable. The tests check the reference counts at the
// end and make every COM call fail in turn.
#include "support/core_audio/core_audio_test_world.h"
// (no blank line: the order matters)
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ctl/check_settings.h"
#include "ctl/device_state.h"
#include "ctl/save_settings.h"
#include "events/core_audio/core_audio_events.h"
#include "mixer/apply_settings.h"
#include "mixer/core_audio/core_audio_system.h"
#include "mixer/core_audio/utf8_from_utf16.h"
#include "mixer/windows/bounded_endpoint_system.h"
#include "support/core_audio/core_audio_endpoint_fakes.h"
#include "support/ctl_test_support.h"
#include "support/show_error_recorder.h"
#include "support/table_from_text.h"
#include "support/test_file_path.h"

namespace {

TEST(CoreAudioSystemTest, ARunSetsTheEndpoints) {
  World world;
  AddTypicalEndpoints(world);
  EXPECT_EQ(Walk(world, kSettings), WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_TRUE(world.Balanced());

  const Device& speakers = *world.devices[0];
  EXPECT_EQ(speakers.volume.level, 30000.0f / 65535);
  EXPECT_TRUE(speakers.volume.muted);
  const Device& headphones = *world.devices[1];
  EXPECT_EQ(headphones.volume.level, 20000.0f / 65535);
  EXPECT_FALSE(headphones.volume.muted);
  EXPECT_EQ(world.devices[2]->volume.level, 40000.0f / 65535);
  using Set = std::vector<std::pair<std::wstring, ERole>>;
  EXPECT_EQ(world.policy.defaults_set, (Set{{headphones.id, eConsole},
                                            {headphones.id, eMultimedia},
                                            {headphones.id, eCommunications}}));
  // The microphone was the default for calls already: not set again.
}

// "S": the volume and mute, then the notice; no role changes. ("C" names the
// microphone, the default for calls already: nothing to write.)
TEST(CoreAudioSystemTest, WithoutThePolicyConfigTheListWriteFails) {
  World world;
  AddTypicalEndpoints(world);
  world.has_policy = false;
  world.devices[2]->volume.muted = TRUE;
  const std::string roles = world.Roles();
  EXPECT_EQ(Walk(world, kSettings), WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), (Notices{"mixerSetControlDetails eror"}));
  EXPECT_EQ(world.devices[1]->volume.level, 20000.0f / 65535);
  EXPECT_EQ(world.devices[2]->volume.level, 40000.0f / 65535);
  EXPECT_FALSE(world.devices[2]->volume.muted);
  EXPECT_EQ(world.Roles(), roles);
}

TEST(CoreAudioSystemTest, NoRecordingEndpointAndANamelessOne) {
  World world;
  world.Add(eRender, L"{0.0.0.00000000}.{nameless}", L"", true);
  EXPECT_EQ(Walk(world,
                 "[Playback]\n{0.0.0.00000000}.{nameless}\n100\n"
                 "[Recording]\nRecording\n200\n"),
            WalkResult::kDone);
  // The recording destination is there, with no controls to set.
  EXPECT_EQ(TakeNotices(), Notices{"mixerGetLineControls error"});
  EXPECT_EQ(world.devices[0]->volume.level, 100.0f / 65535);
}

TEST(CoreAudioSystemTest, EachCallFailingInTurn) {
  struct Outcome {
    const char* call;
    WalkResult result;
    const char* notice;
  };
  const Outcome outcomes[] = {
      {"CreateEnumerator", WalkResult::kFatal, "mixerGetNumDevs error"},
      {"GetDefaultAudioEndpoint", WalkResult::kFatal, "mixerOpen error"},
      {"EnumAudioEndpoints", WalkResult::kFatal, "mixerOpen error"},
      {"GetCount", WalkResult::kFatal, "mixerOpen error"},
      {"Item", WalkResult::kFatal, "mixerOpen error"},
      {"GetId", WalkResult::kFatal, "mixerOpen error"},
      {"OpenPropertyStore", WalkResult::kFatal, "mixerOpen error"},
      {"GetValue", WalkResult::kFatal, "mixerOpen error"},
      {"Activate", WalkResult::kFatal, "mixerOpen error"},
      {"GetMasterVolumeLevelScalar", WalkResult::kDone,
       "mixerGetControlDetails error"},
      {"SetMasterVolumeLevelScalar", WalkResult::kDone,
       "mixerSetControlDetails error"},
      {"GetMute", WalkResult::kDone, "mixerGetControlDetails error"},
      {"SetMute", WalkResult::kDone, "mixerSetControlDetails error"},
      {"CreatePolicyConfig", WalkResult::kDone, "mixerSetControlDetails eror"},
      {"SetDefaultEndpoint", WalkResult::kDone, "mixerSetControlDetails eror"},
      // Without its sessions' manager, list or count an endpoint has no
      // programs: nor has the device.
      {"Activate IAudioSessionManager2", WalkResult::kDone, nullptr},
      {"GetSessionEnumerator", WalkResult::kDone, nullptr},
      {"IAudioSessionEnumerator::GetCount", WalkResult::kDone, nullptr},
      // A session that cannot be described is ending: it is left out.
      {"GetSession", WalkResult::kDone, nullptr},
      {"GetState", WalkResult::kDone, nullptr},
      {"GetSessionInstanceIdentifier", WalkResult::kDone, nullptr},
      {"GetDisplayName", WalkResult::kDone, nullptr},
      {"GetProcessId", WalkResult::kDone, nullptr},
      {"ProgramFileOf", WalkResult::kDone, nullptr},
      {"GetMasterVolume", WalkResult::kDone, nullptr},
      {"ISimpleAudioVolume::GetMute", WalkResult::kDone, nullptr},
      {"SetMasterVolume", WalkResult::kDone, "mixerSetControlDetails error"},
      {"ISimpleAudioVolume::SetMute", WalkResult::kDone,
       "mixerSetControlDetails error"},
  };
  std::vector<std::string> failed;
  for (int k = 1;; ++k) {
    World world;
    AddTypicalEndpoints(world);
    AddTypicalSessions(world);
    world.faults.fail_at = k;
    const WalkResult result =
        Walk(world, std::string(kSettings) + kProgramSettings);
    const Notices notices = TakeNotices();
    EXPECT_TRUE(world.Balanced()) << "k = " << k;
    if (world.faults.failed.empty()) {
      EXPECT_EQ(result, WalkResult::kDone);
      EXPECT_EQ(notices, Notices{});
      EXPECT_EQ(world.faults.calls, k - 1) << "every call counted";
      break;
    }
    failed.push_back(world.faults.failed);
    const Outcome* want = nullptr;
    for (const Outcome& o : outcomes) {
      if (world.faults.failed == o.call) want = &o;
    }
    ASSERT_NE(want, nullptr) << "unexpected call " << world.faults.failed;
    EXPECT_EQ(result, want->result) << "k = " << k << ": " << want->call;
    EXPECT_EQ(notices,
              want->notice != nullptr ? Notices{want->notice} : Notices{})
        << "k = " << k << ": " << want->call;
  }
  // Every kind of call was made to fail at least once.
  for (const Outcome& o : outcomes) {
    EXPECT_NE(std::find(failed.begin(), failed.end(), o.call), failed.end())
        << o.call;
  }
}

TEST(CoreAudioEventsTest, EndpointsAddedOrBecomingActiveArrive) {
  World world;
  AddTypicalEndpoints(world);
  {
    std::unique_ptr<DeviceEvents> events = CoreAudioDeviceEvents(world);
    std::string failure;
    ASSERT_TRUE(events->Start(failure)) << failure;
    IMMNotificationClient* client = world.enumerator.client;
    ASSERT_NE(client, nullptr);

    // Not arrivals: a device unplugged or removed, a new default (what a
    // run's own `S` causes), a changed property.
    client->OnDeviceStateChanged(L"{0.0.0.00000000}.{a}",
                                 DEVICE_STATE_UNPLUGGED);
    client->OnDeviceRemoved(L"{0.0.0.00000000}.{a}");
    client->OnDefaultDeviceChanged(eRender, eConsole, L"{0.0.0.00000000}.{a}");
    client->OnPropertyValueChanged(L"{0.0.0.00000000}.{a}", PROPERTYKEY{});
    // One that is no longer active when taken is left out.
    NotifyFromAnotherThread({client, L"{0.0.0.00000000}.{gone}", 0});
    // A headset added, and the microphone becoming active again.
    world.Add(eRender, L"{0.0.0.00000000}.{usb}", L"USB Headset");
    NotifyFromAnotherThread({client, L"{0.0.0.00000000}.{usb}", 0});
    NotifyFromAnotherThread(
        {client, L"{0.0.1.00000000}.{c}", DEVICE_STATE_ACTIVE});

    DeviceEvent event = events->Next();
    EXPECT_EQ(event.kind, DeviceEvent::Kind::kArrived);
    EXPECT_EQ(event.line.flow, Flow::kPlayback);
    EXPECT_EQ(event.line.destination, 0u);
    EXPECT_EQ(event.line.id, "{0.0.0.00000000}.{usb}");
    EXPECT_EQ(event.line.name, "USB Headset");
    event = events->Next();
    EXPECT_EQ(event.kind, DeviceEvent::Kind::kArrived);
    EXPECT_EQ(event.line.flow, Flow::kRecording);
    EXPECT_EQ(event.line.destination, 1u);
    EXPECT_EQ(event.line.name, "Mikrofon (USB-Ger\xc3\xa4t)");
  }
  EXPECT_EQ(world.enumerator.client, nullptr) << "unregistered at exit";
  EXPECT_EQ(world.enumerator.client_references_left, 0u)
      << "every reference to the client given back";
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

TEST(CoreAudioEventsTest, AFailedRegistrationFailsTheStartAndLeavesNothing) {
  World world;
  AddTypicalEndpoints(world);
  {
    std::unique_ptr<DeviceEvents> events = CoreAudioDeviceEvents(world);
    // CreateEnumerator, then the registration.
    world.faults.fail_at = 2;
    std::string failure;
    EXPECT_FALSE(events->Start(failure));
    EXPECT_EQ(world.faults.failed, "RegisterEndpointNotificationCallback");
    EXPECT_NE(failure, "");
    EXPECT_EQ(world.enumerator.client, nullptr);
  }
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

// kelvaronctl's save on the endpoints: no entry for the destination lines,
// which stand for the defaults; the default with "S", a muted device with
// "M", a muted default with "S" and then "M". Applied after every control
// has changed, the file gives the state back.
TEST(CoreAudioSystemTest, SaveWritesTheDevices) {
  World world;
  AddTypicalEndpoints(world);
  world.devices[0]->volume.level = 0.5f;
  world.devices[1]->volume.muted = TRUE;
  world.devices[2]->volume.muted = TRUE;
  const auto save = [&] { return Save(world); };
  const SavedSettings saved = save();
  EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
  EXPECT_EQ(saved.text,
            "[Playback]\n"
            "Headphones\n65535,M\n"
            "Speakers (Realtek(R) Audio)\n32768,S\n"
            "[Recording]\n"
            "Mikrofon (USB-Ger\xc3\xa4t)\n65535,S\n"
            "Mikrofon (USB-Ger\xc3\xa4t)\n65535,M\n"
            "[Applications]\n");
  {
    CoreAudioSystem system(world);
    EndpointMixer mixer(system);
    ASSERT_TRUE(ChangeEveryControl(mixer));
    EXPECT_FALSE(world.devices[2]->volume.muted);
    EXPECT_EQ(ApplyText(mixer, saved.text), 0);
  }
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(save().text, saved.text);
  EXPECT_TRUE(world.devices[2]->volume.muted);
  using Set = std::vector<std::pair<std::wstring, ERole>>;
  const Set& set = world.policy.defaults_set;
  ASSERT_GE(set.size(), 2u);
  // The speakers made the default again; the microphone, the only
  // recording device, still is, and is not made it again.
  EXPECT_EQ(set[set.size() - 1].first, world.devices[0]->id);
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

TEST(CoreAudioEventsTest, SessionsCreatedOnEveryPlaybackEndpointArrive) {
  World world;
  AddTypicalEndpoints(world);
  world.programs = {{200, L"Zoom.exe"}};
  {
    std::unique_ptr<DeviceEvents> events = CoreAudioDeviceEvents(world);
    std::string failure;
    ASSERT_TRUE(events->Start(failure)) << failure;
    // Registered with each playback endpoint, and its sessions counted:
    // until then a session manager sends nothing.
    for (int d : {0, 1}) {
      EXPECT_TRUE(world.devices[d]->sessions.list.counted) << d;
    }
    EXPECT_EQ(world.devices[2]->sessions.notification, nullptr);

    // A session that expired before it was taken, then one that plays.
    SessionManager& headphones = world.devices[1]->sessions;
    headphones.Add(L"{short}", L"", 200).state = AudioSessionStateExpired;
    SessionCreated(headphones, *headphones.list.sessions.back());
    SessionCreated(headphones, headphones.Add(L"{zoom}", L"", 200));
    DeviceEvent event = events->Next();
    EXPECT_EQ(event.kind, DeviceEvent::Kind::kArrived);
    EXPECT_EQ(event.line.destination, APPLICATIONS_DESTINATION);
    EXPECT_EQ(event.line.id, "{zoom}");
    EXPECT_EQ(event.line.name, "Zoom.exe");

    // A playback endpoint that arrives later is watched too.
    Device& usb = world.Add(eRender, L"{0.0.0.00000000}.{usb}", L"USB Headset");
    NotifyFromAnotherThread(
        {world.enumerator.client, L"{0.0.0.00000000}.{usb}", 0});
    event = events->Next();
    EXPECT_EQ(event.line.name, "USB Headset");
    EXPECT_TRUE(usb.sessions.list.counted);
    Session& sounds = usb.sessions.Add(L"{sounds}", L"@x.dll,-1", 0);
    sounds.system_sounds = true;
    SessionCreated(usb.sessions, sounds);
    event = events->Next();
    EXPECT_EQ(event.line.destination, APPLICATIONS_DESTINATION);
    EXPECT_EQ(event.line.name, "System sounds");
  }
  for (int d : {0, 1, 3}) {
    EXPECT_EQ(world.devices[d]->sessions.notification, nullptr)
        << "unregistered at exit";
  }
  EXPECT_EQ(world.devices[3]->sessions.notification_references_left, 0u)
      << "every reference to the notification given back";
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

// The roles of the endpoints: Windows keeps a default device (the console
// and multimedia roles) and a default communications device apart, in each
// direction. A desk with built-in speakers and microphone and a headset.
void AddDesk(World& world) {
  world.Add(eRender, L"{0.0.0.00000000}.{spk}", L"Speakers", true);
  world.Add(eRender, L"{0.0.0.00000000}.{hs}", L"Headset");
  world.Add(eCapture, L"{0.0.1.00000000}.{mic}", L"Microphone", true);
  world.Add(eCapture, L"{0.0.1.00000000}.{hsmic}", L"Headset Microphone");
}

enum class Start { kBuiltIn, kHeadsetForAll, kHeadsetForCalls };

void Begin(World& world, Start start) {
  AddDesk(world);
  if (start == Start::kBuiltIn) return;
  for (Device* headset : {world.devices[1].get(), world.devices[3].get()}) {
    world.MakeDefault(*headset, eCommunications);
    if (start == Start::kHeadsetForCalls) continue;
    world.MakeDefault(*headset, eConsole);
    world.MakeDefault(*headset, eMultimedia);
  }
}

// Speakers by default, the headset for calls.
const char kDesk[] =
    "[Playback]\n"
    "Speakers\n40000,S\n"
    "Headset\n30000,C\n"
    "[Recording]\n"
    "Microphone\n40000,S\n"
    "Headset Microphone\n30000,C\n";

const char kDeskRoles[] =
    "Speakers: console multimedia\n"
    "Headset: communications\n"
    "Microphone: console multimedia\n"
    "Headset Microphone: communications\n";

TEST(CoreAudioRolesTest, TheRolesAfterARun) {
  const char kBuiltInRoles[] =
      "Speakers: console multimedia communications\n"
      "Headset:\n"
      "Microphone: console multimedia communications\n"
      "Headset Microphone:\n";
  const struct {
    const char* what;
    Start start;
    const char* file;
    const char* roles;
  } cases[] = {
      {"S alone: every role", Start::kBuiltIn, "[Playback]\nHeadset\n30000,S\n",
       "Speakers:\n"
       "Headset: console multimedia communications\n"
       "Microphone: console multimedia communications\n"
       "Headset Microphone:\n"},
      {"the desk, from the built-in devices", Start::kBuiltIn, kDesk,
       kDeskRoles},
      {"the desk, from the headset for all", Start::kHeadsetForAll, kDesk,
       kDeskRoles},
      {"the desk, as it is", Start::kHeadsetForCalls, kDesk, kDeskRoles},
      {"C alone leaves the default", Start::kBuiltIn,
       "[Playback]\nHeadset\n30000,C\n",
       "Speakers: console multimedia\n"
       "Headset: communications\n"
       "Microphone: console multimedia communications\n"
       "Headset Microphone:\n"},
      {"C on the default device", Start::kHeadsetForCalls,
       "[Playback]\nSpeakers\n1,C\n[Recording]\nMicrophone\n1,C\n",
       kBuiltInRoles},
      {"C before S is undone by it", Start::kBuiltIn,
       "[Playback]\nHeadset\n1,C\nSpeakers\n1,S\n", kBuiltInRoles},
      {"C on the destination line: the default device", Start::kHeadsetForCalls,
       "[Playback]\nPlayback\n1,C\n[Recording]\nRecording\n1,C\n",
       kBuiltInRoles},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    Begin(world, c.start);
    EXPECT_EQ(Walk(world, c.file), WalkResult::kDone);
    EXPECT_EQ(TakeNotices(), Notices{});
    EXPECT_EQ(world.Roles(), c.roles);
  }
}

// What kelvaronctl reads of the device, saves of it and checks against it.
struct Ctl {
  explicit Ctl(World& world) : system(world) {}

  std::string List() { return StateText(mixer); }
  SavedSettings Save() {
    DeviceState state;
    std::string error;
    EXPECT_TRUE(ReadDeviceState(mixer, state, error)) << error;
    return SaveSettings(state);
  }
  // check's report on a file holding `text`, without the file's name.
  std::string Check(const std::string& text) {
    const std::string path = TestFilePath("desk.txt");
    std::ofstream(path, std::ios::binary) << text;
    const std::string report = CheckSettings(mixer, path.c_str()).text;
    std::remove(path.c_str());
    std::string lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
      lines += line.substr(path.size()) + "\n";
    }
    return lines;
  }

  CoreAudioSystem system;
  EndpointMixer mixer{system};
};

TEST(CoreAudioRolesTest, ListShowsTheDefaultForCalls) {
  World world;
  Begin(world, Start::kHeadsetForCalls);
  world.devices[1]->volume.muted = TRUE;
  EXPECT_EQ(Ctl(world).List(),
            "destination 0 \"Playback\", single-select list\n"
            "  line      \"Playback\"  volume 65535, not muted, default: "
            "\"Speakers\", communications default: \"Headset\"\n"
            "  source 0  \"Headset\"   volume 65535, muted, not default, "
            "communications default\n"
            "  source 1  \"Speakers\"  volume 65535, not muted, default\n"
            "destination 1 \"Recording\", single-select list\n"
            "  line      \"Recording\"           volume 65535, not muted, "
            "default: \"Microphone\", communications default: \"Headset "
            "Microphone\"\n"
            "  source 0  \"Headset Microphone\"  volume 65535, not muted, not "
            "default, communications default\n"
            "  source 1  \"Microphone\"          volume 65535, not muted, "
            "default\n"
            "destination 2 \"Applications\"\n"
            "  line      \"Applications\"  no volume\n");
  EXPECT_TRUE(world.Balanced());
}

// save, a change of every control and role, the file applied, save again:
// the same file, and every role of every endpoint back.
TEST(CoreAudioRolesTest, SaveAndApplyGiveEveryRoleBack) {
  const struct {
    const char* what;
    Start start;
    bool headsets_muted;
    const char* saved;
  } cases[] = {
      {"the default for calls too", Start::kBuiltIn, false,
       "[Playback]\nHeadset\n65535\nSpeakers\n65535,S\n"
       "[Recording]\nHeadset Microphone\n65535\nMicrophone\n65535,S\n"
       "[Applications]\n"},
      {"another device for calls", Start::kHeadsetForCalls, false,
       "[Playback]\nSpeakers\n65535,S\nHeadset\n65535,C\n"
       "[Recording]\nMicrophone\n65535,S\nHeadset Microphone\n65535,C\n"
       "[Applications]\n"},
      {"a muted device for calls", Start::kHeadsetForCalls, true,
       "[Playback]\nSpeakers\n65535,S\nHeadset\n65535,C\nHeadset\n65535,M\n"
       "[Recording]\nMicrophone\n65535,S\nHeadset Microphone\n65535,C\n"
       "Headset Microphone\n65535,M\n"
       "[Applications]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    Begin(world, c.start);
    world.devices[1]->volume.muted = c.headsets_muted;
    world.devices[3]->volume.muted = c.headsets_muted;
    const std::string roles = world.Roles();
    const SavedSettings saved = Ctl(world).Save();
    EXPECT_EQ(saved.text, c.saved);
    EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
    {
      Ctl ctl(world);
      // As save itself checks: the file changes nothing.
      EXPECT_EQ(ChangesOfARun(ctl.mixer, saved.text),
                std::vector<std::string>{});
      ASSERT_TRUE(ChangeEveryControl(ctl.mixer));
      EXPECT_NE(world.Roles(), roles);
      EXPECT_EQ(ApplyText(ctl.mixer, saved.text), 0);
    }
    EXPECT_EQ(TakeNotices(), Notices{});
    EXPECT_EQ(world.Roles(), roles);
    EXPECT_EQ(Ctl(world).Save().text, saved.text);
    EXPECT_TRUE(world.Balanced());
    EXPECT_TRUE(ComReleased());
  }
}

// check before a run tells the change of the default for calls at the entry
// that makes it; after the run, a run changes nothing.
TEST(CoreAudioRolesTest, CheckBeforeAndAfterARun) {
  World world;
  Begin(world, Start::kHeadsetForAll);
  EXPECT_EQ(
      Ctl(world).Check(kDesk),
      ":2: \"Speakers\": volume 65535 -> 40000, default \"Headset\" -> "
      "\"Speakers\", communications default \"Headset\" -> \"Speakers\" "
      "(undone by "
      "line 4)\n"
      ":4: \"Headset\": volume 65535 -> 30000, communications default "
      "\"Speakers\" "
      "-> \"Headset\"\n"
      ":7: \"Microphone\": volume 65535 -> 40000, default \"Headset "
      "Microphone\" -> \"Microphone\", communications default \"Headset "
      "Microphone\" "
      "-> \"Microphone\" (undone by line 9)\n"
      ":9: \"Headset Microphone\": volume 65535 -> 30000, communications "
      "default "
      "\"Microphone\" -> \"Headset Microphone\"\n"
      ": a run changes \"Speakers\": volume 65535 -> 40000; \"Playback\": "
      "default \"Headset\" -> \"Speakers\"; \"Headset\": volume 65535 -> "
      "30000; \"Microphone\": volume 65535 -> 40000; \"Recording\": "
      "default \"Headset Microphone\" -> \"Microphone\"; \"Headset "
      "Microphone\": volume 65535 -> 30000\n"
      ": entries: 4, warnings: 0, notices: 0\n");
  EXPECT_EQ(world.Roles(),
            "Speakers:\n"
            "Headset: console multimedia communications\n"
            "Microphone:\n"
            "Headset Microphone: console multimedia communications\n")
      << "check changes nothing";
  EXPECT_EQ(Walk(world, kDesk), WalkResult::kDone);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(world.Roles(), kDeskRoles);
  // Each "S" still makes its device the default for calls for a moment.
  EXPECT_EQ(
      Ctl(world).Check(kDesk),
      ":2: \"Speakers\": communications default \"Headset\" -> \"Speakers\" "
      "(undone "
      "by line 4)\n"
      ":4: \"Headset\": communications default \"Speakers\" -> \"Headset\"\n"
      ":7: \"Microphone\": communications default \"Headset Microphone\" -> "
      "\"Microphone\" (undone by line 9)\n"
      ":9: \"Headset Microphone\": communications default \"Microphone\" -> "
      "\"Headset Microphone\"\n"
      ": a run changes nothing\n"
      ": entries: 4, warnings: 0, notices: 0\n");
  // A file whose "C" is already the device's: no change.
  EXPECT_EQ(Ctl(world).Check("[Playback]\nHeadset\n30000,C\n"),
            ":2: \"Headset\": no change\n"
            ": a run changes nothing\n"
            ": entries: 1, warnings: 0, notices: 0\n");
  EXPECT_TRUE(world.Balanced());
}

TEST(CoreAudioEventsTest, AFailedSessionRegistrationFailsTheStart) {
  for (int k = 1;; ++k) {
    World world;
    AddTypicalEndpoints(world);
    {
      std::unique_ptr<DeviceEvents> events = CoreAudioDeviceEvents(world);
      world.faults.fail_at = k;
      std::string failure;
      const bool started = events->Start(failure);
      if (world.faults.failed != "RegisterSessionNotification") {
        ASSERT_FALSE(world.faults.failed.empty()) << "never registered";
        continue;
      }
      EXPECT_FALSE(started);
      EXPECT_NE(failure.find("RegisterSessionNotification"), std::string::npos);
    }
    EXPECT_TRUE(world.Balanced());
    EXPECT_TRUE(ComReleased());
    break;
  }
}

}  // namespace
