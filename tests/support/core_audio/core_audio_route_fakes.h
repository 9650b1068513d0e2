// For the tests of the Core Audio code: the activation factory of the audio
// policy configuration class as an in-process COM object
// (com_test_objects.h), which keeps the device of each program, and the
// function that hands it out in place of RoGetActivationFactory. Its
// strings are the system's own (combase), as the code under test deletes
// them.
#ifndef KELVARON_SUPPORT_CORE_AUDIO_CORE_AUDIO_ROUTE_FAKES_H_
#define KELVARON_SUPPORT_CORE_AUDIO_CORE_AUDIO_ROUTE_FAKES_H_

#include <winstring.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "mixer/core_audio/audio_policy_config_factory.h"
#include "mixer/core_audio/core_audio_program_routes.h"
#include "support/core_audio/com_test_objects.h"

inline std::wstring TextOf(HSTRING text) {
  UINT32 length = 0;
  const wchar_t* buffer = WindowsGetStringRawBuffer(text, &length);
  return std::wstring(buffer, length);
}

class PolicyConfigFactory : public Object<AudioPolicyConfigFactory> {
 public:
  // A factory that implements the interface `implemented` and lists it.
  PolicyConfigFactory(Faults& f, const IID& implemented_)
      : Object(f), implemented(implemented_), listed{implemented_} {}

  IID implemented;
  // What GetIids lists.
  std::vector<IID> listed;
  // The interface last handed out by QueryInterface.
  IID given = IID_NULL;

  struct Set {
    UINT process;
    EDataFlow flow;
    ERole role;
    std::wstring device;
  };
  // Every SetPersistedDefaultAudioEndpoint, in order.
  std::vector<Set> sets;
  // Called at each of them, once it is recorded.
  std::function<void()> on_set;
  // The device path of each process, flow and role.
  std::map<std::tuple<UINT, int, int>, std::wstring> routes;

  void SetRoute(UINT process, ERole role, const std::wstring& device) {
    routes[{process, eRender, role}] = device;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IInspectable) &&
        iid != implemented) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    given = iid;
    *out = static_cast<AudioPolicyConfigFactory*>(this);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {
    if (Fail("GetIids")) return E_FAIL;
    *count = static_cast<ULONG>(listed.size());
    *iids = static_cast<IID*>(CoTaskMemAlloc(sizeof(IID) * listed.size()));
    for (std::size_t i = 0; i < listed.size(); ++i) (*iids)[i] = listed[i];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPersistedDefaultAudioEndpoint(
      UINT process, EDataFlow flow, ERole role, HSTRING device) override {
    if (Fail("SetPersistedDefaultAudioEndpoint")) return E_FAIL;
    sets.push_back({process, flow, role, TextOf(device)});
    routes[{process, flow, role}] = TextOf(device);
    if (on_set) on_set();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPersistedDefaultAudioEndpoint(
      UINT process, EDataFlow flow, ERole role, HSTRING* device) override {
    if (Fail("GetPersistedDefaultAudioEndpoint")) return E_FAIL;
    *device = nullptr;
    const auto found = routes.find({process, flow, role});
    if (found == routes.end()) return S_OK;
    return WindowsCreateString(found->second.c_str(),
                               static_cast<UINT32>(found->second.size()),
                               device);
  }

  // Not used by the code under test.
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddCtxVolumeChange() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveCtxVolumeChanged() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddRingerVibrateStateChanged() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveRingerVibrateStateChanged() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetVolumeGroupGainForId() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetVolumeGroupGainForId() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetActiveVolumeGroupForEndpointId() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetVolumeGroupsForEndpoint() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentVolumeContext() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetVolumeGroupMuteForId() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetVolumeGroupMuteForId() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetRingerVibrateState() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetRingerVibrateState() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetPreferredChatApplication() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ResetPreferredChatApplication() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetPreferredChatApplication() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentChatApplications() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddChatContextChanged() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveChatContextChanged() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  ClearAllPersistedApplicationDefaultEndpoints() override {
    return E_NOTIMPL;
  }
};

// Where the factory comes from: `factory`, or nowhere when it is null (the
// class is not registered, as before Windows 10 1803). Records the classes
// asked for.
struct Activation {
  explicit Activation(PolicyConfigFactory* factory_ = nullptr)
      : factory(factory_) {}
  PolicyConfigFactory* factory;
  std::vector<std::wstring> asked;

  CoreAudioProgramRoutes::GetActivationFactory Function() {
    return [this](HSTRING class_id, REFIID iid, void** out) -> HRESULT {
      asked.push_back(TextOf(class_id));
      *out = nullptr;
      if (factory == nullptr) return REGDB_E_CLASSNOTREG;
      return factory->QueryInterface(iid, out);
    };
  }
};

#endif  // KELVARON_SUPPORT_CORE_AUDIO_CORE_AUDIO_ROUTE_FAKES_H_
