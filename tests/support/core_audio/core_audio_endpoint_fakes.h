// For the tests of the Core Audio code: a machine's audio endpoints as
// in-process COM objects (com_test_objects.h): the device enumerator, its
// collections, each device with its property store, endpoint volume and
// session manager (core_audio_session_fakes.h), the policy config, and the
// world that owns them and hands them out as the system's factory; and the
// notifiers' threads, which call the code's notifications as Windows does.
#ifndef KELVARON_SUPPORT_CORE_AUDIO_CORE_AUDIO_ENDPOINT_FAKES_H_
#define KELVARON_SUPPORT_CORE_AUDIO_CORE_AUDIO_ENDPOINT_FAKES_H_

#include <endpointvolume.h>
#include <gtest/gtest.h>
#include <mmdeviceapi.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mixer/core_audio/core_audio_system.h"
#include "mixer/core_audio/utf8_from_utf16.h"
#include "support/core_audio/com_test_objects.h"
#include "support/core_audio/core_audio_route_fakes.h"
#include "support/core_audio/core_audio_session_fakes.h"
// After the platform headers, whose PROPERTYKEY it needs.
#include <functiondiscoverykeys_devpkey.h>

class Volume : public Object<IAudioEndpointVolume> {
 public:
  explicit Volume(Faults& f) : Object(f) {
    SetInterfaceId(__uuidof(IAudioEndpointVolume));
  }
  float level = 1.0f;
  BOOL muted = FALSE;
  // When set, a volume written waits until it is set: a call into a
  // service that does not answer. `hang_once` is the same for the next
  // volume written alone (a driver that answers late once).
  HANDLE hang = nullptr;
  HANDLE hang_once = nullptr;

  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(FLOAT value,
                                                       LPCGUID) override {
    if (Fail("SetMasterVolumeLevelScalar")) return E_FAIL;
    if (hang != nullptr) WaitForSingleObject(hang, INFINITE);
    // Taken by one call alone, whichever thread makes it.
    if (HANDLE once = InterlockedExchangePointer(&hang_once, nullptr)) {
      WaitForSingleObject(once, INFINITE);
    }
    level = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(FLOAT* value) override {
    if (Fail("GetMasterVolumeLevelScalar")) return E_FAIL;
    *value = level;
    return S_OK;
  }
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

class Store : public Object<IPropertyStore> {
 public:
  explicit Store(Faults& f) : Object(f) {
    SetInterfaceId(__uuidof(IPropertyStore));
  }
  std::wstring name;  // empty: the store has no friendly name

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
    if (iid == __uuidof(IAudioSessionManager2)) {
      if (Fail("Activate IAudioSessionManager2")) return E_FAIL;
      HandOut(&sessions, reinterpret_cast<IAudioSessionManager2**>(out));
      return S_OK;
    }
    if (Fail("Activate")) return E_FAIL;
    if (iid != __uuidof(IAudioEndpointVolume)) return E_NOINTERFACE;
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
    if (i >= devices.size()) return E_INVALIDARG;
    HandOut(devices[i], out);
    return S_OK;
  }
};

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
  // The audio service is gone: what asks it fails as a call over a broken
  // connection does.
  bool down = false;
  static constexpr HRESULT GONE = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);

  HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(
      EDataFlow flow, DWORD state, IMMDeviceCollection** out) override {
    if (Fail("EnumAudioEndpoints")) return E_FAIL;
    if (down) return GONE;
    if (state != DEVICE_STATE_ACTIVE) return E_INVALIDARG;
    HandOut(flow == eRender ? &playback : &recording, out);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role,
                                                    IMMDevice** out) override {
    if (Fail("GetDefaultAudioEndpoint")) return E_FAIL;
    if (down) return GONE;
    if (role < eConsole || role > eCommunications) return E_INVALIDARG;
    Device* device = defaults[flow == eRender ? 0 : 1][role];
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
  ULONG client_references_left = ~0UL;

  HRESULT STDMETHODCALLTYPE
  RegisterEndpointNotificationCallback(IMMNotificationClient* c) override {
    if (Fail("RegisterEndpointNotificationCallback")) return E_FAIL;
    if (down) return GONE;
    if (c == nullptr || client != nullptr) return E_INVALIDARG;
    c->AddRef();
    client = c;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  UnregisterEndpointNotificationCallback(IMMNotificationClient* c) override {
    if (c == nullptr || c != client) return E_INVALIDARG;
    client_references_left = c->Release();
    client = nullptr;
    return S_OK;
  }
};

class Policy : public Object<PolicyConfig> {
 public:
  Policy(Faults& f, Enumerator& enumerator)
      : Object(f), enumerator_(enumerator) {
    SetInterfaceId(IID_KelvaronPolicyConfig);
  }
  std::vector<std::pair<std::wstring, ERole>> defaults_set;

  // Makes the device the default of its direction in that role alone.
  HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(PCWSTR id, ERole role) override {
    if (Fail("SetDefaultEndpoint")) return E_FAIL;
    if (role < eConsole || role > eCommunications) return E_INVALIDARG;
    for (const Collection* flow :
         {&enumerator_.playback, &enumerator_.recording}) {
      for (Device* device : flow->devices) {
        if (device->id != id) continue;
        enumerator_.defaults[device->flow == eRender ? 0 : 1][role] = device;
        defaults_set.emplace_back(id, role);
        return S_OK;
      }
    }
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
  World() : enumerator(faults), policy(faults, enumerator) {}

  // A device; the default of its direction in every role when `is_default`.
  Device& Add(EDataFlow flow, const wchar_t* id, const wchar_t* name,
              bool is_default = false) {
    devices.push_back(std::make_unique<Device>(faults, flow, id, name));
    Device* d = devices.back().get();
    (flow == eRender ? enumerator.playback : enumerator.recording)
        .devices.push_back(d);
    if (is_default) {
      for (ERole role : {eConsole, eMultimedia, eCommunications}) {
        MakeDefault(*d, role);
      }
    }
    return *d;
  }

  // The device unplugged: no longer listed. Its objects stay, as the code
  // may still hold them; one plugged back is a new device of the same
  // identifier (Add).
  void Unplug(Device& device) {
    std::erase(device.flow == eRender ? enumerator.playback.devices
                                      : enumerator.recording.devices,
               &device);
  }

  // The audio service stops: every registration with it is lost, and the
  // enumerator fails until `failed_starts` more enumerators have been asked
  // for in vain; the next one finds the service running again.
  void StopService(int failed_starts) {
    enumerator.down = true;
    failed_starts_ = failed_starts;
    if (enumerator.client != nullptr) {
      enumerator.client->Release();
      enumerator.client = nullptr;
    }
    for (const auto& d : devices) {
      if (d->sessions.notification == nullptr) continue;
      d->sessions.notification->Release();
      d->sessions.notification = nullptr;
    }
  }

  void MakeDefault(Device& device, ERole role) {
    enumerator.defaults[device.flow == eRender ? 0 : 1][role] = &device;
  }

  // The roles each device is the default in, as "Name: console multimedia
  // communications", the devices in the order they were added, one a line.
  std::string Roles() const {
    static const char* const kRoleNames[] = {"console", "multimedia",
                                             "communications"};
    std::string text;
    for (const auto& d : devices) {
      text += Utf8FromWide(d->store.name) + ":";
      for (int role = eConsole; role <= eCommunications; ++role) {
        if (enumerator.defaults[d->flow == eRender ? 0 : 1][role] == d.get()) {
          text += std::string(" ") + kRoleNames[role];
        }
      }
      text += "\n";
    }
    return text;
  }

  HRESULT CreateEnumerator(IMMDeviceEnumerator** out) override {
    if (faults.Fail("CreateEnumerator")) return REGDB_E_CLASSNOTREG;
    if (enumerator.down && failed_starts_-- > 0) return Enumerator::GONE;
    enumerator.down = false;
    HandOut(&enumerator, out);
    return S_OK;
  }
  std::wstring ProgramFileOf(DWORD process) override {
    if (faults.Fail("ProgramFileOf")) return L"";
    const auto found = programs.find(process);
    return found != programs.end() ? found->second : L"";
  }
  CoreAudioProgramRoutes::GetActivationFactory ProgramRoutes() override {
    return routes.Function();
  }
  HRESULT CreatePolicyConfig(PolicyConfig** out) override {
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
  // The devices of programs: none unless a factory is set.
  Activation routes;

 private:
  int failed_starts_ = 0;
};

// True when COM is not initialised on this thread.
inline bool ComReleased() {
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(result)) CoUninitialize();
  return result == S_OK;
}

// The enumerator calls the notification client on a thread of its own.
struct Notification {
  IMMNotificationClient* client;
  const wchar_t* id;
  DWORD state;  // 0: the device was added
};

inline DWORD WINAPI Notify(void* data) {
  const auto* n = static_cast<const Notification*>(data);
  if (n->state == 0) {
    n->client->OnDeviceAdded(n->id);
  } else {
    n->client->OnDeviceStateChanged(n->id, n->state);
  }
  return 0;
}

inline void NotifyFromAnotherThread(const Notification& notification) {
  HANDLE thread = CreateThread(
      nullptr, 0, Notify, const_cast<Notification*>(&notification), 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

// A session manager calls the notification on a thread of its own.
struct Created {
  IAudioSessionNotification* notification;
  IAudioSessionControl* session;
};

inline DWORD WINAPI NotifyCreated(void* data) {
  const auto* c = static_cast<const Created*>(data);
  c->notification->OnSessionCreated(c->session);
  return 0;
}

inline void SessionCreated(SessionManager& manager, Session& session) {
  ASSERT_NE(manager.notification, nullptr) << "not registered";
  Created created{manager.notification, &session};
  HANDLE thread = CreateThread(nullptr, 0, NotifyCreated, &created, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

#endif  // KELVARON_SUPPORT_CORE_AUDIO_CORE_AUDIO_ENDPOINT_FAKES_H_
