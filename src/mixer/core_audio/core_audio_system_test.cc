// The Core Audio code, the system and the source of device events, against
// in-process objects of its own: an enumerator, collections, devices,
// property stores, endpoint volumes and a policy config, each a real COM
// object with a real vtable. The tests check the reference counts at the
// end and make every COM call fail in turn.
// mixer_api.h declares MIXER_LONG_NAME_CHARS as a constant, which the
// platform headers define as a macro, so it must be read before them.
#include "mixer/endpoints/endpoint_mixer.h"
// (no blank line: the order matters)
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ctl/check_settings.h"
#include "ctl/device_state.h"
#include "ctl/save_settings.h"
#include "ctl/watch_settings.h"
#include "events/core_audio_events.h"
#include "mixer/apply_settings.h"
#include "mixer/core_audio/com_test_objects.h"
#include "mixer/core_audio/core_audio_session_fakes.h"
#include "mixer/core_audio/core_audio_system.h"
#include "mixer/core_audio/utf8_from_utf16.h"
#include "support/ctl_test_support.h"
#include "support/show_error_recorder.h"
#include "support/table_from_text.h"
#include "support/test_file_path.h"
// After the platform headers, whose PROPERTYKEY it needs.
#include <functiondiscoverykeys_devpkey.h>

namespace {

// Widens each wchar_t into a char16_t one unit at a time. On Windows, wchar_t holds UTF-16 code
// units, so the units pass through unchanged before Utf8FromUtf16 converts them.
std::string ToUtf8(const std::wstring& text) {
  return Utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

// An endpoint volume that holds a master scalar and a mute flag. Each of its four used methods
// first reports its own name to the shared Faults through Fail, and returns E_FAIL when that call
// is the one chosen to fail. The E_NOTIMPL methods never consult Fail, so they are not counted as
// calls and can never be the chosen failure.
class Volume : public Object<IAudioEndpointVolume> {
 public:
  explicit Volume(Faults& f) : Object(f) {
    SetInterfaceId(__uuidof(IAudioEndpointVolume));
  }
  // Starts at full scale. Writes store the given scalar as it is, so tests can compare against
  // exact values such as 30000.0f / 65535.
  float level = 1.0f;
  BOOL muted = FALSE;

  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(FLOAT value,
                                                       LPCGUID) override {
    if (Fail("SetMasterVolumeLevelScalar")) return E_FAIL;
    level = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(FLOAT* value) override {
    if (Fail("GetMasterVolumeLevelScalar")) return E_FAIL;
    *value = level;
    return S_OK;
  }
  // A write of `value` is stored without conversion, so any nonzero WINBOOL reads back as that
  // same value.
  HRESULT STDMETHODCALLTYPE SetMute(WINBOOL value, LPCGUID) override {
    if (Fail("SetMute")) return E_FAIL;
    muted = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMute(WINBOOL* value) override {
    if (Fail("GetMute")) return E_FAIL;
    *value = muted;
    return S_OK;
  }

  // Not used by the code under test.
  HRESULT STDMETHODCALLTYPE
  RegisterControlChangeNotify(IAudioEndpointVolumeCallback*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  UnregisterControlChangeNotify(IAudioEndpointVolumeCallback*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetChannelCount(UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(FLOAT, LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(FLOAT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, FLOAT,
                                                  LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT, FLOAT,
                                                        LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, FLOAT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT, FLOAT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetVolumeRange(FLOAT*, FLOAT*, FLOAT*) override {
    return E_NOTIMPL;
  }
};

// A property store that answers only PKEY_Device_FriendlyName, comparing both the fmtid and the
// pid.
class Store : public Object<IPropertyStore> {
 public:
  explicit Store(Faults& f) : Object(f) {
    SetInterfaceId(__uuidof(IPropertyStore));
  }
  std::wstring name;  // empty: the store has no friendly name

  // PropVariantInit leaves `value` as VT_EMPTY. A store with an empty name, or a request for any
  // other key, therefore still succeeds but yields no string, which is the nameless-device path
  // that NoRecordingEndpointAndANamelessOne exercises.
  HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key,
                                     PROPVARIANT* value) override {
    if (Fail("GetValue")) return E_FAIL;
    PropVariantInit(value);
    if (key.fmtid == PKEY_Device_FriendlyName.fmtid &&
        key.pid == PKEY_Device_FriendlyName.pid && !name.empty()) {
      value->vt = VT_LPWSTR;
      value->pwszVal = TaskText(name);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCount(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit() override { return E_NOTIMPL; }
};

// A device that owns its store, volume and session manager as members, so all three live exactly
// as long as the device. All three share the device's Faults, so their calls join the same failure
// count.
class Device : public Object<IMMDevice> {
 public:
  Device(Faults& f, EDataFlow flow_, std::wstring id_, std::wstring name)
      : Object(f),
        flow(flow_),
        id(std::move(id_)),
        store(f),
        volume(f),
        sessions(f) {
    SetInterfaceId(__uuidof(IMMDevice));
    store.name = std::move(name);
  }
  EDataFlow flow;
  std::wstring id;
  Store store;
  Volume volume;
  SessionManager sessions;

  HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*,
                                     void** out) override {
    // The session manager is checked before the general "Activate" fault. Its activation is
    // therefore counted and made to fail under its own name, "Activate IAudioSessionManager2", and
    // only the endpoint-volume activation falls under "Activate".
    if (iid == __uuidof(IAudioSessionManager2)) {
      if (Fail("Activate IAudioSessionManager2")) return E_FAIL;
      HandOut(&sessions, reinterpret_cast<IAudioSessionManager2**>(out));
      return S_OK;
    }
    if (Fail("Activate")) return E_FAIL;
    // After the fault check, any interface other than the session manager or the endpoint volume
    // gets E_NOINTERFACE.
    if (iid != __uuidof(IAudioEndpointVolume)) return E_NOINTERFACE;
    // The reference taken here belongs to the caller. World::Balanced later fails if the code
    // under test does not release it.
    volume.AddRef();
    *out = static_cast<IAudioEndpointVolume*>(&volume);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD,
                                              IPropertyStore** out) override {
    if (Fail("OpenPropertyStore")) return E_FAIL;
    HandOut(&store, out);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetId(LPWSTR* out) override {
    if (Fail("GetId")) return E_FAIL;
    *out = TaskText(id);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetState(DWORD*) override { return E_NOTIMPL; }
};

// Holds pointers to devices that World owns. Item checks the index only after the fault check, so
// an out-of-range request still counts as a call.
class Collection : public Object<IMMDeviceCollection> {
 public:
  explicit Collection(Faults& f) : Object(f) {
    SetInterfaceId(__uuidof(IMMDeviceCollection));
  }
  std::vector<Device*> devices;

  HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
    if (Fail("GetCount")) return E_FAIL;
    *count = static_cast<UINT>(devices.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Item(UINT i, IMMDevice** out) override {
    if (Fail("Item")) return E_FAIL;
    // An index equal to the count is rejected as well. With two playback devices, only 0 and 1 are
    // valid.
    if (i >= devices.size()) return E_INVALIDARG;
    HandOut(devices[i], out);
    return S_OK;
  }
};

// Both collections are built on the same Faults as the enumerator, so every object of one World
// draws from a single failure count.
class Enumerator : public Object<IMMDeviceEnumerator> {
 public:
  explicit Enumerator(Faults& f) : Object(f), playback(f), recording(f) {
    SetInterfaceId(__uuidof(IMMDeviceEnumerator));
  }
  Collection playback;
  Collection recording;
  // The default of each direction (render, capture) in each role (console,
  // multimedia, communications), kept apart as Windows keeps them.
  Device* defaults[2][3] = {};

  HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(
      EDataFlow flow, DWORD state, IMMDeviceCollection** out) override {
    if (Fail("EnumAudioEndpoints")) return E_FAIL;
    // Any state mask other than exactly DEVICE_STATE_ACTIVE is refused. The code under test must
    // therefore list active endpoints alone.
    if (state != DEVICE_STATE_ACTIVE) return E_INVALIDARG;
    // eRender picks the playback collection. Every other flow, eAll included, gets the recording
    // one.
    HandOut(flow == eRender ? &playback : &recording, out);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role,
                                                    IMMDevice** out) override {
    if (Fail("GetDefaultAudioEndpoint")) return E_FAIL;
    // Rejects roles outside eConsole through eCommunications before they can index the defaults
    // table.
    if (role < eConsole || role > eCommunications) return E_INVALIDARG;
    Device* device = defaults[flow == eRender ? 0 : 1][role];
    // A direction with no default in that role answers E_NOTFOUND with a null device. For example,
    // the capture row stays empty when no recording device was added as a default.
    if (device == nullptr) {
      *out = nullptr;
      return E_NOTFOUND;
    }
    HandOut(device, out);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override {
    return E_NOTIMPL;
  }
  // The registered notification client, holding a reference to it as the
  // system's enumerator does; what Release told when it was unregistered.
  IMMNotificationClient* client = nullptr;
  // ~0UL means the client was never unregistered. Afterwards it holds Release's result, and 0
  // shows that the enumerator's reference was the client's last one.
  ULONG client_references_left = ~0UL;

  HRESULT STDMETHODCALLTYPE
  RegisterEndpointNotificationCallback(IMMNotificationClient* c) override {
    if (Fail("RegisterEndpointNotificationCallback")) return E_FAIL;
    // A second registration, or a null client, is refused. This keeps the one-client-at-a-time
    // rule that CoreAudioSystem::Watch states.
    if (c == nullptr || client != nullptr) return E_INVALIDARG;
    c->AddRef();
    client = c;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  UnregisterEndpointNotificationCallback(IMMNotificationClient* c) override {
    // Unregistering is not counted in Faults and never fails on purpose. A client other than the
    // registered one gets E_INVALIDARG and leaves the registration in place.
    if (c == nullptr || c != client) return E_INVALIDARG;
    client_references_left = c->Release();
    client = nullptr;
    return S_OK;
  }
};

// A policy config that moves the enumerator's defaults table directly, so later
// GetDefaultAudioEndpoint calls see each change.
class Policy : public Object<PolicyConfig> {
 public:
  Policy(Faults& f, Enumerator& enumerator)
      : Object(f), enumerator_(enumerator) {
    SetInterfaceId(IID_KelvaronPolicyConfig);
  }
  // Each successful (id, role) pair, in call order. Tests compare this list to see which roles a
  // run set and which it skipped. Failed calls add nothing.
  std::vector<std::pair<std::wstring, ERole>> defaults_set;

  // Makes the device the default of its direction in that role alone.
  HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(PCWSTR id, ERole role) override {
    if (Fail("SetDefaultEndpoint")) return E_FAIL;
    if (role < eConsole || role > eCommunications) return E_INVALIDARG;
    // Searches playback and then recording for the identifier. The device's own flow picks the row
    // of the table, so the caller does not pass a direction.
    for (const Collection* flow :
         {&enumerator_.playback, &enumerator_.recording}) {
      for (Device* device : flow->devices) {
        if (device->id != id) continue;
        enumerator_.defaults[device->flow == eRender ? 0 : 1][role] = device;
        defaults_set.emplace_back(id, role);
        return S_OK;
      }
    }
    // An identifier that matches no device leaves the table and defaults_set untouched.
    return E_NOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetMixFormat(PCWSTR, void**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceFormat(PCWSTR, INT, void**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ResetDeviceFormat(PCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetDeviceFormat(PCWSTR, void*, void*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetProcessingPeriod(PCWSTR, INT, INT64*,
                                                INT64*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetProcessingPeriod(PCWSTR, INT64*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetShareMode(PCWSTR, void*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetShareMode(PCWSTR, void*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PCWSTR, const PROPERTYKEY&,
                                             PROPVARIANT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetPropertyValue(PCWSTR, const PROPERTYKEY&,
                                             PROPVARIANT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetEndpointVisibility(PCWSTR, INT) override {
    return E_NOTIMPL;
  }

 private:
  Enumerator& enumerator_;
};

// A machine's endpoints, and the factory that hands out its objects.
class World : public CoreAudioFactory {
 public:
  // Relies on `faults` being declared before `enumerator` and `policy`. Both take a reference to
  // it while being constructed, so moving the member declarations would hand them an unconstructed
  // Faults.
  World() : enumerator(faults), policy(faults, enumerator) {}

  // A device; the default of its direction in every role when `is_default`.
  Device& Add(EDataFlow flow, const wchar_t* id, const wchar_t* name,
              bool is_default = false) {
    // Devices are kept behind unique_ptr so that the raw pointers in the collections and the
    // defaults table stay valid as the vector grows.
    devices.push_back(std::make_unique<Device>(faults, flow, id, name));
    Device* d = devices.back().get();
    (flow == eRender ? enumerator.playback : enumerator.recording)
        .devices.push_back(d);
    if (is_default) {
      // A default device takes all three roles, as a single default device on a fresh machine
      // would.
      for (ERole role : {eConsole, eMultimedia, eCommunications}) {
        MakeDefault(*d, role);
      }
    }
    return *d;
  }

  // Writes the table directly, bypassing Policy. Starting states set this way never appear in
  // policy.defaults_set.
  void MakeDefault(Device& device, ERole role) {
    enumerator.defaults[device.flow == eRender ? 0 : 1][role] = &device;
  }

  // The roles each device is the default in, as "Name: console multimedia
  // communications", the devices in the order they were added, one a line.
  std::string Roles() const {
    // Role values 0 to 2 index kRoleNames. For AddTypicalEndpoints this gives "Speakers
    // (Realtek(R) Audio): console multimedia communications", then "Headphones:" and the
    // microphone line with all three roles. A nameless device yields a line that starts with ":".
    static const char* const kRoleNames[] = {"console", "multimedia",
                                             "communications"};
    std::string text;
    for (const auto& d : devices) {
      text += ToUtf8(d->store.name) + ":";
      for (int role = eConsole; role <= eCommunications; ++role) {
        // Compares against the row of the device's own flow, so a playback device is never
        // reported as a recording default.
        if (enumerator.defaults[d->flow == eRender ? 0 : 1][role] == d.get()) {
          text += std::string(" ") + kRoleNames[role];
        }
      }
      text += "\n";
    }
    return text;
  }

  HRESULT CreateEnumerator(IMMDeviceEnumerator** out) override {
    // A forced failure returns REGDB_E_CLASSNOTREG, the result CoCreateInstance gives for an
    // unregistered class.
    if (faults.Fail("CreateEnumerator")) return REGDB_E_CLASSNOTREG;
    HandOut(&enumerator, out);
    return S_OK;
  }
  std::wstring ProgramFileOf(DWORD process) override {
    // A forced failure and an unknown process both return an empty name, which matches the
    // factory's contract.
    if (faults.Fail("ProgramFileOf")) return L"";
    const auto found = programs.find(process);
    return found != programs.end() ? found->second : L"";
  }
  HRESULT CreatePolicyConfig(PolicyConfig** out) override {
    // With has_policy false, every creation fails as though the policy-config class were absent.
    // Role changes then fail, while volume and mute writes still work.
    if (faults.Fail("CreatePolicyConfig") || !has_policy) {
      return REGDB_E_CLASSNOTREG;
    }
    HandOut(&policy, out);
    return S_OK;
  }

  // Every object holds only the world's own reference.
  bool Balanced(bool but_enumerator = false) const {
    bool all = (but_enumerator || enumerator.Balanced()) &&
               enumerator.playback.Balanced() &&
               enumerator.recording.Balanced() && policy.Balanced();
    for (const auto& d : devices) {
      all = all && d->Balanced() && d->store.Balanced() &&
            d->volume.Balanced() && d->sessions.Balanced();
    }
    return all;
  }

  Faults faults;
  Enumerator enumerator;
  Policy policy;
  bool has_policy = true;
  std::vector<std::unique_ptr<Device>> devices;
  std::map<DWORD, std::wstring> programs;  // executables' file names
};

// True when COM is not initialised on this thread.
bool ComReleased() {
  // CoInitializeEx returns S_OK only on a thread where COM was not yet initialised, S_FALSE where
  // it already was, and an error such as RPC_E_CHANGED_MODE under another apartment model. Only
  // S_OK counts as released.
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Both S_OK and S_FALSE add to the thread's initialisation count, so the probe undoes its own
  // call and leaves the count as it found it.
  if (SUCCEEDED(result)) CoUninitialize();
  return result == S_OK;
}

// A machine with two speakers and a microphone whose name is not ASCII.
void AddTypicalEndpoints(World& world) {
  // Order matters: devices[0] is the speakers (the playback default), devices[1] the headphones
  // (no role), and devices[2] the microphone (the recording default). Tests index world.devices by
  // this order.
  world.Add(eRender, L"{0.0.0.00000000}.{b}", L"Speakers (Realtek(R) Audio)",
            true);
  world.Add(eRender, L"{0.0.0.00000000}.{a}", L"Headphones");
  world.Add(eCapture, L"{0.0.1.00000000}.{c}", L"Mikrofon (USB-Ger\u00e4t)",
            true);
}

// Levels run from 0 to 65535 and are written as level / 65535. "M" mutes, "S" makes the device the
// default in every role, and "C" makes it the communications default. The microphone's entry uses
// the UTF-8 form of the wide name that AddTypicalEndpoints gives it.
const char kSettings[] =
    "[Playback]\n"
    "Speakers (Realtek(R) Audio)\n30000,M\n"
    "Headphones\n20000,S\n"
    "[Recording]\n"
    "Mikrofon (USB-Ger\xc3\xa4t)\n40000,C\n";

// Programs playing on the two speakers: one program on both (named by its
// executable), the system's sounds, one with a display name, one whose
// display name is a resource, and one whose session has expired.
void AddTypicalSessions(World& world) {
  // Two processes share one executable, so Discord appears once while having one session on each
  // playback endpoint.
  world.programs = {{100, L"Discord.exe"},
                    {101, L"Discord.exe"},
                    {102, L"spotify.exe"},
                    {103, L"Teams.exe"},
                    {104, L"Game.exe"}};
  // Must follow AddTypicalEndpoints, whose first two devices are the speakers and the headphones.
  SessionManager& speakers = world.devices[0]->sessions;
  SessionManager& headphones = world.devices[1]->sessions;
  speakers.Add(L"{discord-1}", L"", 100);
  // Process 0 with system_sounds set is the system's session. Its resource-style display name is
  // not what the listing shows; the listing calls it "System sounds".
  speakers.Add(L"{system}", L"@%SystemRoot%\\System32\\AudioSrv.Dll,-202", 0)
      .system_sounds = true;
  // Starts at half level, so tests can tell whether a write reached this session or left it alone.
  headphones.Add(L"{discord-2}", L"", 101).level = 0.5f;
  headphones.Add(L"{spotify}", L"Spotify", 102);
  headphones.Add(L"{teams}", L"@C:\\Teams\\teams.dll,-7", 103);
  // The expired session is left untouched by runs and is absent from listings and saves.
  headphones.Add(L"{game}", L"", 104).state = AudioSessionStateExpired;
}

// Entries name a program by its executable file ("Discord.exe"), by its display name ("Spotify"),
// or as "System sounds". The number alone sets the level without changing the mute.
const char kProgramSettings[] =
    "[Applications]\n"
    "Discord.exe\n16384,M\n"
    "System sounds\n3277\n"
    "Spotify\n65535\n"
    "Game.exe\n100\n";

// Runs one settings text through a fresh system and mixer. Both stay alive until return, so the
// checks after ApplySettings show what the run itself released, not what the system's destructor
// later releases.
WalkResult Walk(World& world, const std::string& settings) {
  // Discards notices left over from an earlier test, so that the notices of this run alone are
  // compared.
  TakeNotices();
  CoreAudioSystem system(world);
  EndpointMixer mixer(system);
  const WalkResult result =
      ApplySettings(mixer, *TableFromText(settings), TestNotices());
  // A non-fatal run must already have given back every reference and uninitialised COM. A fatal
  // one may still hold the enumerator, which Stop in the destructor releases at return.
  if (result != WALK_FATAL) {
    EXPECT_TRUE(world.Balanced()) << "after the device was closed";
    EXPECT_TRUE(ComReleased()) << "after the device was closed";
  } else {
    // Only the enumerator may still be held, until the system goes.
    EXPECT_TRUE(world.Balanced(true));
  }
  return result;
}

TEST(CoreAudioSystemTest, ARunSetsTheEndpoints) {
  World world;
  AddTypicalEndpoints(world);
  EXPECT_EQ(Walk(world, kSettings), WALK_DONE);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_TRUE(world.Balanced());

  const Device& speakers = *world.devices[0];
  // 30000 becomes the scalar 30000.0f / 65535, and the "M" in the same entry mutes.
  EXPECT_EQ(speakers.volume.level, 30000.0f / 65535);
  EXPECT_TRUE(speakers.volume.muted);
  const Device& headphones = *world.devices[1];
  EXPECT_EQ(headphones.volume.level, 20000.0f / 65535);
  EXPECT_FALSE(headphones.volume.muted);
  EXPECT_EQ(world.devices[2]->volume.level, 40000.0f / 65535);
  using Set = std::vector<std::pair<std::wstring, ERole>>;
  // Only the headphones' "S" reaches the policy config, once per role, in the order console,
  // multimedia, communications. The speakers' "M" sets no role.
  EXPECT_EQ(world.policy.defaults_set,
            (Set{{headphones.id, eConsole},
                 {headphones.id, eMultimedia},
                 {headphones.id, eCommunications}}));
  // The microphone was the default for calls already: not set again.
}

// "S": the volume and mute, then the notice; no role changes. ("C" names the
// microphone, the default for calls already: nothing to write.)
TEST(CoreAudioSystemTest, WithoutThePolicyConfigTheListWriteFails) {
  // Without a policy config, the "S" entry still writes its volume and mute and then reports the
  // one notice. The microphone entry carries no "M", so the mute preset below is cleared.
  World world;
  AddTypicalEndpoints(world);
  world.has_policy = false;
  world.devices[2]->volume.muted = TRUE;
  const std::string roles = world.Roles();
  EXPECT_EQ(Walk(world, kSettings), WALK_DONE);
  EXPECT_EQ(TakeNotices(), (Notices{"mixerSetControlDetails eror"}));
  EXPECT_EQ(world.devices[1]->volume.level, 20000.0f / 65535);
  EXPECT_EQ(world.devices[2]->volume.level, 40000.0f / 65535);
  EXPECT_FALSE(world.devices[2]->volume.muted);
  // The roles must be exactly as they were before the run, because every role change failed.
  EXPECT_EQ(world.Roles(), roles);
}

TEST(CoreAudioSystemTest, NoRecordingEndpointAndANamelessOne) {
  World world;
  // The nameless device is addressed in the file by its identifier, since it has no friendly name.
  world.Add(eRender, L"{0.0.0.00000000}.{nameless}", L"", true);
  EXPECT_EQ(Walk(world,
                 "[Playback]\n{0.0.0.00000000}.{nameless}\n100\n"
                 "[Recording]\nRecording\n200\n"),
            WALK_DONE);
  // The recording destination is there, with no controls to set.
  EXPECT_EQ(TakeNotices(), Notices{"mixerGetLineControls error"});
  // The single playback device gets 100 / 65535, even though the recording destination beside it
  // has nothing to set.
  EXPECT_EQ(world.devices[0]->volume.level, 100.0f / 65535);
}

TEST(CoreAudioSystemTest, EachCallFailingInTurn) {
  // `notice` is null when the failure must pass silently.
  struct Outcome {
    const char* call;
    WalkResult result;
    const char* notice;
  };
  // Failures while the endpoints are being opened and listed make the whole run fatal. Failures in
  // later reads and writes cost only that entry and its notice. Failures while sessions are being
  // listed drop the affected sessions quietly.
  const Outcome outcomes[] = {
      {"CreateEnumerator", WALK_FATAL, "mixerGetNumDevs error"},
      {"GetDefaultAudioEndpoint", WALK_FATAL, "mixerOpen error"},
      {"EnumAudioEndpoints", WALK_FATAL, "mixerOpen error"},
      {"GetCount", WALK_FATAL, "mixerOpen error"},
      {"Item", WALK_FATAL, "mixerOpen error"},
      {"GetId", WALK_FATAL, "mixerOpen error"},
      {"OpenPropertyStore", WALK_FATAL, "mixerOpen error"},
      {"GetValue", WALK_FATAL, "mixerOpen error"},
      {"Activate", WALK_FATAL, "mixerOpen error"},
      {"GetMasterVolumeLevelScalar", WALK_DONE, "mixerGetControlDetails error"},
      {"SetMasterVolumeLevelScalar", WALK_DONE, "mixerSetControlDetails error"},
      {"GetMute", WALK_DONE, "mixerGetControlDetails error"},
      {"SetMute", WALK_DONE, "mixerSetControlDetails error"},
      {"CreatePolicyConfig", WALK_DONE, "mixerSetControlDetails eror"},
      {"SetDefaultEndpoint", WALK_DONE, "mixerSetControlDetails eror"},
      // Without its sessions' manager, list or count an endpoint has no
      // programs: nor has the device.
      {"Activate IAudioSessionManager2", WALK_DONE, nullptr},
      {"GetSessionEnumerator", WALK_DONE, nullptr},
      {"IAudioSessionEnumerator::GetCount", WALK_DONE, nullptr},
      // A session that cannot be described is ending: it is left out.
      {"GetSession", WALK_DONE, nullptr},
      {"GetState", WALK_DONE, nullptr},
      {"GetSessionInstanceIdentifier", WALK_DONE, nullptr},
      {"GetDisplayName", WALK_DONE, nullptr},
      {"GetProcessId", WALK_DONE, nullptr},
      {"ProgramFileOf", WALK_DONE, nullptr},
      {"GetMasterVolume", WALK_DONE, nullptr},
      {"ISimpleAudioVolume::GetMute", WALK_DONE, nullptr},
      {"SetMasterVolume", WALK_DONE, "mixerSetControlDetails error"},
      {"ISimpleAudioVolume::SetMute", WALK_DONE,
       "mixerSetControlDetails error"},
  };
  std::vector<std::string> failed;
  // Run k makes the k-th counted call fail. Once k passes the number of calls a run makes, nothing
  // fails and the loop ends, checking that the run made exactly k - 1 calls.
  for (int k = 1;; ++k) {
    // Each run gets a fresh World, so no reference counts or defaults carry over from a failed
    // run.
    World world;
    AddTypicalEndpoints(world);
    AddTypicalSessions(world);
    world.faults.fail_at = k;
    const WalkResult result =
        Walk(world, std::string(kSettings) + kProgramSettings);
    const Notices notices = TakeNotices();
    // Balance is checked on every run, fatal ones included. By now Walk has destroyed its system,
    // so even the enumerator must have been released.
    EXPECT_TRUE(world.Balanced()) << "k = " << k;
    if (world.faults.failed.empty()) {
      EXPECT_EQ(result, WALK_DONE);
      EXPECT_EQ(notices, Notices{});
      EXPECT_EQ(world.faults.calls, k - 1) << "every call counted";
      break;
    }
    failed.push_back(world.faults.failed);
    const Outcome* want = nullptr;
    for (const Outcome& o : outcomes) {
      if (world.faults.failed == o.call) want = &o;
    }
    // A failure at a call not listed in `outcomes` stops the test, rather than comparing it
    // against a wrong row.
    ASSERT_NE(want, nullptr) << "unexpected call " << world.faults.failed;
    EXPECT_EQ(result, want->result) << "k = " << k << ": " << want->call;
    EXPECT_EQ(notices,
              want->notice != nullptr ? Notices{want->notice} : Notices{})
        << "k = " << k << ": " << want->call;
  }
  // Every kind of call was made to fail at least once.
  for (const Outcome& o : outcomes) {
    // Every row must have been reached by some k. A row that no run hits signals a call the code
    // no longer makes.
    EXPECT_NE(std::find(failed.begin(), failed.end(), o.call), failed.end())
        << o.call;
  }
}

// The enumerator calls the notification client on a thread of its own.
struct Notification {
  // Holds what the thread needs. It lives on the caller's stack, which is safe to use only because
  // the caller waits for the thread to finish.
  IMMNotificationClient* client;
  const wchar_t* id;
  // 0 selects OnDeviceAdded. Any other value is passed to OnDeviceStateChanged as the new state.
  DWORD state;  // 0: the device was added
};

DWORD WINAPI Notify(void* data) {
  const auto* n = static_cast<const Notification*>(data);
  if (n->state == 0) {
    n->client->OnDeviceAdded(n->id);
  } else {
    n->client->OnDeviceStateChanged(n->id, n->state);
  }
  return 0;
}

void NotifyFromAnotherThread(const Notification& notification) {
  // CreateThread takes a non-const pointer. Notify only reads through it, so the cast drops
  // nothing that is written.
  HANDLE thread = CreateThread(
      nullptr, 0, Notify, const_cast<Notification*>(&notification), 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // Waiting without a time limit makes each notification synchronous. The event has been delivered
  // before the test continues, yet it still comes from another thread, as the enumerator's
  // callbacks do.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

TEST(CoreAudioEventsTest, EndpointsAddedOrBecomingActiveArrive) {
  World world;
  AddTypicalEndpoints(world);
  {
    std::unique_ptr<DeviceEvents> events = CoreAudioDeviceEvents(world);
    std::string failure;
    ASSERT_TRUE(events->Start(failure)) << failure;
    // Start must have registered exactly one client with the enumerator. The test drives that
    // client directly.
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

    // Destination 0 is playback and 1 is recording. The microphone's event carries the UTF-8 form
    // of its friendly name.
    DeviceEvent event = events->Next();
    EXPECT_EQ(event.kind, DeviceEvent::Kind::kArrived);
    EXPECT_EQ(event.endpoint.flow, Flow::kPlayback);
    EXPECT_EQ(event.endpoint.destination, 0u);
    EXPECT_EQ(event.endpoint.id, "{0.0.0.00000000}.{usb}");
    EXPECT_EQ(event.endpoint.name, "USB Headset");
    event = events->Next();
    EXPECT_EQ(event.kind, DeviceEvent::Kind::kArrived);
    EXPECT_EQ(event.endpoint.flow, Flow::kRecording);
    EXPECT_EQ(event.endpoint.destination, 1u);
    EXPECT_EQ(event.endpoint.name, "Mikrofon (USB-Ger\xc3\xa4t)");
  }
  // Leaving the scope destroys the events object, which must unregister the client and let the
  // enumerator's Release return 0.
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
    // The failure text must not be empty, so the caller has something to report.
    EXPECT_NE(failure, "");
    EXPECT_EQ(world.enumerator.client, nullptr);
  }
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

// What kelvaronctl save makes of the world's endpoints.
SavedSettings Save(World& world) {
  CoreAudioSystem system(world);
  EndpointMixer mixer(system);
  DeviceState state;
  std::string error;
  EXPECT_TRUE(ReadDeviceState(mixer, state, error)) << error;
  return SaveSettings(state);
}

// kelvaronctl's save on the endpoints: no entry for the destination lines,
// which stand for the defaults; the default with "S", a muted device with
// "M", a muted default with "S" and then "M". Applied after every control
// has changed, the file gives the state back.
TEST(CoreAudioSystemTest, SaveWritesTheDevices) {
  World world;
  AddTypicalEndpoints(world);
  // 0.5 × 65535 = 32767.5, which the save rounds to 32768.
  world.devices[0]->volume.level = 0.5f;
  world.devices[1]->volume.muted = TRUE;
  world.devices[2]->volume.muted = TRUE;
  const auto save = [&] { return Save(world); };
  const SavedSettings saved = save();
  EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
  // The muted default microphone needs two entries, "S" and then "M". The muted headphones get
  // "65535,M". The destination lines themselves get no entry.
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
    // Every control is moved away from its saved value first, so that applying the file has
    // something to restore. The microphone's mute is the check that the change happened.
    ASSERT_TRUE(ChangeEveryControl(mixer));
    EXPECT_FALSE(world.devices[2]->volume.muted);
    EXPECT_EQ(ApplyText(mixer, saved.text), 0);
  }
  EXPECT_EQ(TakeNotices(), Notices{});
  // A second save must reproduce the first byte for byte.
  EXPECT_EQ(save().text, saved.text);
  EXPECT_TRUE(world.devices[2]->volume.muted);
  using Set = std::vector<std::pair<std::wstring, ERole>>;
  const Set& set = world.policy.defaults_set;
  // The final role change restores the speakers. The microphone is the only recording device and
  // is already the default, so it is never set again.
  ASSERT_GE(set.size(), 2u);
  // The speakers made the default again; the microphone, the only
  // recording device, still is, and is not made it again.
  EXPECT_EQ(set[set.size() - 1].first, world.devices[0]->id);
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

// The sessions of one run: every session of a named program, on any
// playback endpoint, and no other.
TEST(CoreAudioSessionsTest, ARunSetsEverySessionOfTheProgramsItNames) {
  // Only the Applications section has entries, so no endpoint volume or role is written.
  World world;
  AddTypicalEndpoints(world);
  AddTypicalSessions(world);
  // "Spotify" matches the session by its display name. The later "spotify.exe" entry does not
  // reach a session that has a display name, which is why its level stays 32768 / 65535.
  EXPECT_EQ(Walk(world,
                 "[Playback]\n[Recording]\n[Applications]\n"
                 "Discord.exe\n16384,M\n"
                 "System sounds\n3277\n"
                 "Spotify\n32768,S\n"
                 "spotify.exe\n100\n"
                 "Game.exe\n100\n"),
            WALK_DONE);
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
  // Each expected value is traced from the file: Discord's 16384 with "M" on both of its sessions,
  // 3277 on the system's sounds, and 32768 on Spotify. Teams and the expired Game session keep
  // 1.0.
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
  // The listing shows Discord once for both of its sessions, Teams by its executable because its
  // display name is a resource, and no expired session.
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
  // Marks the headphones' Discord session, which starts at 0.5, as belonging to a lost endpoint.
  World world;
  AddTypicalEndpoints(world);
  AddTypicalSessions(world);
  Session& gone = *world.devices[1]->sessions.list.sessions[0];
  gone.gone = AUDCLNT_E_DEVICE_INVALIDATED;
  EXPECT_EQ(Walk(world,
                 "[Playback]\n[Recording]\n[Applications]\n"
                 "Discord.exe\n1000,M\n"),
            WALK_DONE);
  // The refused write is passed over without a notice.
  EXPECT_EQ(TakeNotices(), Notices{});
  const Session& other = *world.devices[0]->sessions.list.sessions[0];
  // The speakers' Discord session takes 1000 / 65535 and the mute.
  EXPECT_EQ(other.level, 1000.0f / 65535);
  EXPECT_TRUE(other.muted);
  // The lost session keeps its starting 0.5 and stays unmuted.
  EXPECT_EQ(gone.level, 0.5f);
  EXPECT_FALSE(gone.muted);
}

// save writes the programs playing, each at its loudest session's level;
// applied after every control has changed, the file gives them back.
TEST(CoreAudioSessionsTest, SaveWritesThePrograms) {
  World world;
  AddTypicalEndpoints(world);
  AddTypicalSessions(world);
  // Session 1 on the speakers is the system's sounds. Muting it makes that entry "65535,M".
  world.devices[0]->sessions.list.sessions[1]->muted = TRUE;
  const auto save = [&] {
    const SavedSettings saved = Save(world);
    EXPECT_EQ(saved.unwritable, std::vector<std::string>{});
    return saved.text;
  };
  const std::string saved = save();
  // Discord is saved at its loudest session, the speakers' 1.0, rather than at the headphones'
  // 0.5. The expired Game session is not saved.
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

// A session manager calls the notification on a thread of its own.
struct Created {
  // Holds what NotifyCreated needs. It lives on the caller's stack, which is sound only because
  // SessionCreated waits for the thread.
  IAudioSessionNotification* notification;
  IAudioSessionControl* session;
};

DWORD WINAPI NotifyCreated(void* data) {
  const auto* c = static_cast<const Created*>(data);
  c->notification->OnSessionCreated(c->session);
  return 0;
}

void SessionCreated(SessionManager& manager, Session& session) {
  // The manager must already hold a registered notification. Otherwise there is nothing to call,
  // and the assertion stops the test.
  ASSERT_NE(manager.notification, nullptr) << "not registered";
  Created created{manager.notification, &session};
  HANDLE thread = CreateThread(nullptr, 0, NotifyCreated, &created, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

TEST(CoreAudioEventsTest, SessionsCreatedOnEveryPlaybackEndpointArrive) {
  World world;
  AddTypicalEndpoints(world);
  // Only process 200 has a known executable. The Zoom sessions below are named by their
  // executable.
  world.programs = {{200, L"Zoom.exe"}};
  {
    std::unique_ptr<DeviceEvents> events = CoreAudioDeviceEvents(world);
    std::string failure;
    ASSERT_TRUE(events->Start(failure)) << failure;
    // Registered with each playback endpoint, and its sessions counted:
    // until then a session manager sends nothing.
    for (int d : {0, 1}) {
      // Counting a manager's sessions is what lets it start sending notifications, so each
      // playback endpoint must have been counted by Start.
      EXPECT_TRUE(world.devices[d]->sessions.list.counted) << d;
    }
    // The microphone is a recording endpoint and gets no session registration.
    EXPECT_EQ(world.devices[2]->sessions.notification, nullptr);

    // A session that expired before it was taken, then one that plays.
    SessionManager& headphones = world.devices[1]->sessions;
    // The expired session yields no event, so the first event taken must be the Zoom session.
    headphones.Add(L"{short}", L"", 200).state = AudioSessionStateExpired;
    SessionCreated(headphones, *headphones.list.sessions.back());
    SessionCreated(headphones, headphones.Add(L"{zoom}", L"", 200));
    DeviceEvent event = events->Next();
    EXPECT_EQ(event.kind, DeviceEvent::Kind::kArrived);
    EXPECT_EQ(event.endpoint.destination, APPLICATIONS_DESTINATION);
    EXPECT_EQ(event.endpoint.id, "{zoom}");
    EXPECT_EQ(event.endpoint.name, "Zoom.exe");

    // A playback endpoint that arrives later is watched too.
    Device& usb = world.Add(eRender, L"{0.0.0.00000000}.{usb}", L"USB Headset");
    // Taking the arrival of a playback endpoint also registers with its session manager and counts
    // its sessions, as the next check confirms.
    NotifyFromAnotherThread(
        {world.enumerator.client, L"{0.0.0.00000000}.{usb}", 0});
    event = events->Next();
    EXPECT_EQ(event.endpoint.name, "USB Headset");
    EXPECT_TRUE(usb.sessions.list.counted);
    // A system session on the new endpoint arrives under the name "System sounds", not under its
    // display name.
    Session& sounds = usb.sessions.Add(L"{sounds}", L"@x.dll,-1", 0);
    sounds.system_sounds = true;
    SessionCreated(usb.sessions, sounds);
    event = events->Next();
    EXPECT_EQ(event.endpoint.destination, APPLICATIONS_DESTINATION);
    EXPECT_EQ(event.endpoint.name, "System sounds");
  }
  // devices[3] is the headset that arrived during the test. It must be unregistered like the two
  // endpoints present at Start.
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
  // Order matters: devices[0] is the speakers, 1 the headset, 2 the microphone and 3 the headset
  // microphone. Begin and the tests below use these indices.
  world.Add(eRender, L"{0.0.0.00000000}.{spk}", L"Speakers", true);
  world.Add(eRender, L"{0.0.0.00000000}.{hs}", L"Headset");
  world.Add(eCapture, L"{0.0.1.00000000}.{mic}", L"Microphone", true);
  world.Add(eCapture, L"{0.0.1.00000000}.{hsmic}", L"Headset Microphone");
}

enum class Start { kBuiltIn, kHeadsetForAll, kHeadsetForCalls };

// kBuiltIn keeps the built-in devices in every role. kHeadsetForCalls moves only the
// communications role to both headset devices. kHeadsetForAll moves all three roles.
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

// The roles after a kDesk run, whatever the starting state.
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
    EXPECT_EQ(Walk(world, c.file), WALK_DONE);
    EXPECT_EQ(TakeNotices(), Notices{});
    // No case may produce a notice: every role change must succeed through the policy config.
    EXPECT_EQ(world.Roles(), c.roles);
  }
}

// What kelvaronctl reads of the device, saves of it and checks against it.
struct Ctl {
  // Relies on `system` being declared before `mixer`. The mixer is built on the system, and it is
  // destroyed before the system.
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
    // Writes the text to a real file, because CheckSettings reads from a path.
    const std::string path = TestFilePath("desk.txt");
    std::ofstream(path, std::ios::binary) << text;
    const std::string report = CheckSettings(mixer, path.c_str()).text;
    std::remove(path.c_str());
    std::string lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
      // Cuts the path's length off the front of every report line. For example, "<path>:2: ..."
      // becomes ":2: ...", which only works when each line of the report starts with the path.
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
  // The headset is muted, so its source line reads "muted" while the destination line keeps its
  // own state.
  world.devices[1]->volume.muted = TRUE;
  // The destination line names both the selected device and the one for calls. Only a source with
  // the communications role is marked "communications".
  EXPECT_EQ(Ctl(world).List(),
            "destination 0 \"Playback\", single-select list\n"
            "  line      \"Playback\"  volume 65535, not muted, selected: "
            "\"Speakers\", communications: \"Headset\"\n"
            "  source 0  \"Headset\"   volume 65535, muted, not selected, "
            "communications\n"
            "  source 1  \"Speakers\"  volume 65535, not muted, selected\n"
            "destination 1 \"Recording\", single-select list\n"
            "  line      \"Recording\"           volume 65535, not muted, "
            "selected: \"Microphone\", communications: \"Headset "
            "Microphone\"\n"
            "  source 0  \"Headset Microphone\"  volume 65535, not muted, not "
            "selected, communications\n"
            "  source 1  \"Microphone\"          volume 65535, not muted, "
            "selected\n"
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
    // The same mute is given to both headset devices, so each direction saves alike.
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
      // ChangeEveryControl must move at least one role, or the roles coming back would prove
      // nothing.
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
  // Each "S" entry is reported with its communications change as "undone by" the headset's "C"
  // entry further on. The summary of the run leaves communications out, because it ends where it
  // started.
  EXPECT_EQ(
      Ctl(world).Check(kDesk),
      ":2: \"Speakers\": volume 65535 -> 40000, selected \"Headset\" -> "
      "\"Speakers\", communications \"Headset\" -> \"Speakers\" (undone by "
      "line 4)\n"
      ":4: \"Headset\": volume 65535 -> 30000, communications \"Speakers\" "
      "-> \"Headset\"\n"
      ":7: \"Microphone\": volume 65535 -> 40000, selected \"Headset "
      "Microphone\" -> \"Microphone\", communications \"Headset Microphone\" "
      "-> \"Microphone\" (undone by line 9)\n"
      ":9: \"Headset Microphone\": volume 65535 -> 30000, communications "
      "\"Microphone\" -> \"Headset Microphone\"\n"
      ": a run changes \"Speakers\": volume 65535 -> 40000; \"Playback\": "
      "selected \"Headset\" -> \"Speakers\"; \"Headset\": volume 65535 -> "
      "30000; \"Microphone\": volume 65535 -> 40000; \"Recording\": "
      "selected \"Headset Microphone\" -> \"Microphone\"; \"Headset "
      "Microphone\": volume 65535 -> 30000\n"
      ": entries: 4, warnings: 0, notices: 0\n");
  // CheckSettings only reads: the headset devices still hold every role.
  EXPECT_EQ(world.Roles(),
            "Speakers:\n"
            "Headset: console multimedia communications\n"
            "Microphone:\n"
            "Headset Microphone: console multimedia communications\n")
      << "check changes nothing";
  EXPECT_EQ(Walk(world, kDesk), WALK_DONE);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(world.Roles(), kDeskRoles);
  // Each "S" still makes its device the default for calls for a moment.
  EXPECT_EQ(
      Ctl(world).Check(kDesk),
      ":2: \"Speakers\": communications \"Headset\" -> \"Speakers\" (undone "
      "by line 4)\n"
      ":4: \"Headset\": communications \"Speakers\" -> \"Headset\"\n"
      ":7: \"Microphone\": communications \"Headset Microphone\" -> "
      "\"Microphone\" (undone by line 9)\n"
      ":9: \"Headset Microphone\": communications \"Microphone\" -> "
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

// watch: a headset plugged in whose entry has "C" becomes the default
// communications device, the default staying what it is.
class OneArrival : public DeviceEvents {
 public:
  // Wraps the real device events so that one headset arrival can be injected while WatchSettings
  // is running.
  explicit OneArrival(World& world)
      : world_(world), events_(CoreAudioDeviceEvents(world)) {}

  bool Start(std::string& failure) override { return events_->Start(failure); }
  // The headset's arrival, then the end.
  DeviceEvent Next() override {
    // The second call returns a default DeviceEvent, which ends the watch, so WatchSettings
    // returns.
    if (arrived_) return DeviceEvent{};
    arrived_ = true;
    // Adds the device and then notifies, so the real events find it listed when the arrival is
    // taken.
    world_.Add(eRender, L"{0.0.0.00000000}.{hs}", L"Headset");
    NotifyFromAnotherThread(
        {world_.enumerator.client, L"{0.0.0.00000000}.{hs}", 0});
    return events_->Next();
  }

 private:
  World& world_;
  std::unique_ptr<DeviceEvents> events_;
  bool arrived_ = false;
};

TEST(CoreAudioRolesTest, WatchMakesAnArrivingHeadsetTheOneForCalls) {
  World world;
  world.Add(eRender, L"{0.0.0.00000000}.{spk}", L"Speakers", true);
  const std::filesystem::path folder(testing::TempDir());
  const std::string path = (folder / "watched.txt").string();
  const std::string log = (folder / "watch.log").string();
  std::ofstream(path, std::ios::binary)
      << "[Playback]\nSpeakers\n40000,S\nHeadset\n30000,C\n";
  {
    CoreAudioSystem system(world);
    // Every mixer the watch builds shares the one system, and each is told which endpoint line, if
    // any, has just arrived.
    const ApplicationMixer mixer_for = [&](const EndpointLine* arrival) {
      return std::make_unique<EndpointMixer>(system, arrival);
    };
    OneArrival events(world);
    std::FILE* out = std::fopen(log.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::string failure;
    EXPECT_EQ(WatchSettings(mixer_for, events, path.c_str(), out, failure), 0)
        << failure;
    std::fclose(out);
  }
  // The arriving headset's "C" entry takes only the communications role. The speakers keep the
  // console and multimedia roles.
  EXPECT_EQ(world.Roles(),
            "Speakers: console multimedia\n"
            "Headset: communications\n");
  EXPECT_EQ(world.devices[1]->volume.level, 30000.0f / 65535);
  std::ifstream in(log, std::ios::binary);
  const std::string printed((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
  // The log must name the direction, the arriving device and the entry that was applied to it.
  EXPECT_NE(printed.find("Playback \"Headset\" arrived: \"Headset\" 30000,C\n"),
            std::string::npos)
      << printed;
  in.close();
  std::remove(path.c_str());
  std::remove(log.c_str());
  EXPECT_TRUE(world.Balanced());
  EXPECT_TRUE(ComReleased());
}

TEST(CoreAudioEventsTest, AFailedSessionRegistrationFailsTheStart) {
  // Raises k until the failing call is RegisterSessionNotification. Runs that fail earlier are
  // skipped, but each must have failed at some call, or the registration was never reached.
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
      // A failed session registration must fail the whole Start and name the call in the failure
      // text.
      EXPECT_FALSE(started);
      EXPECT_NE(failure.find("RegisterSessionNotification"), std::string::npos);
    }
    // Balance and COM are checked only on the run that failed the registration, after the events
    // object is gone.
    EXPECT_TRUE(world.Balanced());
    EXPECT_TRUE(ComReleased());
    break;
  }
}

}  // namespace
