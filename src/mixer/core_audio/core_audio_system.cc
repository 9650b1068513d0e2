/*
 * Drives Windows Core Audio through an IMMDeviceEnumerator that Start creates, after initialising
 * COM on the calling thread. Describe lists active render endpoints, then capture ones, into
 * EndpointFacts and caches each endpoint's identifier, volume interface and, for playback, its
 * device in endpoints_. Later reads, writes, default changes and routes find endpoints there by
 * their UTF-8 identifier, so Describe must run first. Per-program streams are delegated to
 * CoreAudioSessions over the cached render devices, and routes to CoreAudioProgramRoutes. Stop
 * undoes everything in dependency order, releasing COM last and only if Start initialised it.
 */
#include "mixer/core_audio/core_audio_system.h"

#include <objbase.h>
// The key of the endpoint's name as the Sound control panel shows it,
// PKEY_Device_FriendlyName, is defined here: the header defines its keys
// only where INITGUID is set, and declares them elsewhere.
#define INITGUID
#include <functiondiscoverykeys_devpkey.h>
#undef INITGUID

#include <algorithm>
#include <utility>

#include "mixer/core_audio/core_audio_volume.h"
#include "mixer/core_audio/utf8_from_utf16.h"

using Microsoft::WRL::ComPtr;

namespace {

// The roles a default endpoint is set for: what the control panel's "Set
// Default" makes of a device.
constexpr ERole ROLES[] = {eConsole, eMultimedia, eCommunications};
// The role of the default communications device alone.
constexpr ERole COMMUNICATIONS_ROLE[] = {eCommunications};

// GetId's text is freed here after copying; a null text gives an empty identifier.
bool ReadId(IMMDevice* device, std::wstring* id) {
  LPWSTR text = nullptr;
  if (FAILED(device->GetId(&text))) return false;
  id->assign(text != nullptr ? text : L"");
  CoTaskMemFree(text);
  return true;
}

// The friendly name, or an empty one when the store holds no text for it.
bool ReadName(IMMDevice* device, std::wstring* name) {
  ComPtr<IPropertyStore> store;
  if (FAILED(device->OpenPropertyStore(STGM_READ, store.GetAddressOf()))) {
    return false;
  }
  PROPVARIANT value;
  PropVariantInit(&value);
  // Any type other than non-null wide text leaves name unchanged, which is empty for the fresh
  // string DescribeFlow passes.
  if (FAILED(store->GetValue(PKEY_Device_FriendlyName, &value))) return false;
  if (value.vt == VT_LPWSTR && value.pwszVal != nullptr) {
    name->assign(value.pwszVal);
  }
  PropVariantClear(&value);
  return true;
}

// The identifier of the default endpoint of `flow` in `role`; empty when
// there is none. False when it cannot be asked.
bool DefaultId(IMMDeviceEnumerator* enumerator, EDataFlow flow, ERole role,
               std::wstring* id) {
  // A direction without any endpoint has no default either.
  ComPtr<IMMDevice> device;
  // E_NOTFOUND succeeds without touching id, so callers must pass an empty string for "no default"
  // to read as empty.
  const HRESULT result =
      enumerator->GetDefaultAudioEndpoint(flow, role, device.GetAddressOf());
  return result == E_NOTFOUND ||
         (SUCCEEDED(result) && ReadId(device.Get(), id));
}

// The production factory: both objects come from CoCreateInstance, and so need COM initialised on
// the calling thread.
class ComFactory : public CoreAudioFactory {
 public:
  HRESULT CreateEnumerator(IMMDeviceEnumerator** enumerator) override {
    return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                            __uuidof(IMMDeviceEnumerator),
                            reinterpret_cast<void**>(enumerator));
  }
  HRESULT CreatePolicyConfig(PolicyConfig** policy) override {
    return CoCreateInstance(CLSID_KelvaronPolicyConfigClient, nullptr,
                            CLSCTX_ALL, IID_KelvaronPolicyConfig,
                            reinterpret_cast<void**>(policy));
  }
};

}  // namespace

// A function-local static, built once on the first call and shared by every caller.
CoreAudioFactory& ComCoreAudioFactory() {
  static ComFactory factory;
  return factory;
}

bool CoreAudioSystem::Start() {
  // Start is a no-op once an enumerator exists, so a second call does not initialise COM again.
  if (enumerator_) return true;
  // COM may already be initialised on this thread in another mode; it can
  // still be used then, but is not ours to release.
  com_initialised_ =
      SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (FAILED(factory_.CreateEnumerator(enumerator_.ReleaseAndGetAddressOf()))) {
    // Stop releases COM only when this call initialised it, and resets the rest.
    Stop();
    return false;
  }
  // Whether programs can be given a device of their own is found here, on
  // this thread once COM is initialised.
  capabilities_.routes = routes_.Available();
  return true;
}

// endpoints_ is cleared first and again on failure, so no stale endpoint stays findable. Render
// facts come before capture ones, and *endpoints changes only when both flows are listed.
bool CoreAudioSystem::Describe(std::vector<EndpointFacts>* endpoints) {
  endpoints_.clear();
  std::vector<EndpointFacts> facts;
  if (!enumerator_ || !DescribeFlow(eRender, &facts) ||
      !DescribeFlow(eCapture, &facts)) {
    endpoints_.clear();
    return false;
  }
  *endpoints = std::move(facts);
  return true;
}

bool CoreAudioSystem::DescribeFlow(EDataFlow flow,
                                   std::vector<EndpointFacts>* facts) {
  // The destination line stands for the console role's default.
  std::wstring default_id;
  std::wstring communications_id;
  // Both defaults are read before listing, so every endpoint of the flow compares against the same
  // pair.
  if (!DefaultId(enumerator_.Get(), flow, eConsole, &default_id) ||
      !DefaultId(enumerator_.Get(), flow, eCommunications,
                 &communications_id)) {
    return false;
  }
  ComPtr<IMMDeviceCollection> collection;
  UINT count = 0;
  if (FAILED(enumerator_->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE,
                                             collection.GetAddressOf())) ||
      FAILED(collection->GetCount(&count))) {
    return false;
  }
  for (UINT i = 0; i < count; ++i) {
    ComPtr<IMMDevice> device;
    Endpoint endpoint;
    std::wstring name;
    // Any one endpoint failing fails the whole flow, unlike sessions, which are skipped one by
    // one.
    if (FAILED(collection->Item(i, device.GetAddressOf())) ||
        !ReadId(device.Get(), &endpoint.id) || !ReadName(device.Get(), &name) ||
        FAILED(device->Activate(
            __uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
            reinterpret_cast<void**>(endpoint.volume.GetAddressOf())))) {
      return false;
    }
    EndpointFacts fact;
    fact.flow = flow == eRender ? Flow::kPlayback : Flow::kRecording;
    endpoint.utf8_id = Utf8FromWide(endpoint.id);
    fact.id = endpoint.utf8_id;
    fact.name = Utf8FromWide(name);
    // The emptiness check keeps "no default" from matching an endpoint with an empty identifier.
    fact.is_default = !default_id.empty() && endpoint.id == default_id;
    fact.is_communications_default =
        !communications_id.empty() && endpoint.id == communications_id;
    // Only playback endpoints keep their device. RenderEndpoints and RouteStream take a null one
    // to mean a recording endpoint.
    if (flow == eRender) endpoint.render = device;
    facts->push_back(std::move(fact));
    endpoints_.push_back(std::move(endpoint));
  }
  return true;
}

// Linear search by UTF-8 identifier over the last Describe. The pointer is valid until endpoints_
// next changes.
const CoreAudioSystem::Endpoint* CoreAudioSystem::Find(
    const std::string& endpoint) const {
  for (const Endpoint& e : endpoints_) {
    if (e.utf8_id == endpoint) return &e;
  }
  return nullptr;
}

IAudioEndpointVolume* CoreAudioSystem::Volume(
    const std::string& endpoint) const {
  const Endpoint* e = Find(endpoint);
  return e != nullptr ? e->volume.Get() : nullptr;
}

bool CoreAudioSystem::ReadVolume(const std::string& endpoint,
                                 std::uint32_t* level) {
  IAudioEndpointVolume* volume = Volume(endpoint);
  float scalar = 0;
  if (volume == nullptr ||
      FAILED(volume->GetMasterVolumeLevelScalar(&scalar))) {
    return false;
  }
  *level = ScalarToLevel(scalar);
  return true;
}

bool CoreAudioSystem::WriteVolume(const std::string& endpoint,
                                  std::uint32_t level) {
  IAudioEndpointVolume* volume = Volume(endpoint);
  float scalar = 0;
  // Fails without a call for an unknown endpoint or a level LevelToScalar refuses.
  return volume != nullptr && LevelToScalar(level, &scalar) &&
         SUCCEEDED(volume->SetMasterVolumeLevelScalar(scalar, nullptr));
}

bool CoreAudioSystem::ReadMute(const std::string& endpoint, bool* muted) {
  IAudioEndpointVolume* volume = Volume(endpoint);
  BOOL value = FALSE;
  if (volume == nullptr || FAILED(volume->GetMute(&value))) return false;
  *muted = value != FALSE;
  return true;
}

bool CoreAudioSystem::WriteMute(const std::string& endpoint, bool muted) {
  IAudioEndpointVolume* volume = Volume(endpoint);
  return volume != nullptr &&
         SUCCEEDED(volume->SetMute(muted ? TRUE : FALSE, nullptr));
}

bool CoreAudioSystem::MakeDefault(const std::string& endpoint) {
  // All three roles are set, as the control panel's Set Default does.
  return SetDefaultRoles(endpoint, ROLES);
}

bool CoreAudioSystem::MakeCommunicationsDefault(const std::string& endpoint) {
  return SetDefaultRoles(endpoint, COMMUNICATIONS_ROLE);
}

// Roles are set in the order given, and the loop stops at the first failure, so the roles before
// it stay changed. For example, MakeDefault failing on eMultimedia leaves eConsole switched. A
// fresh policy object is created for each call.
bool CoreAudioSystem::SetDefaultRoles(const std::string& endpoint,
                                      std::span<const ERole> roles) {
  const Endpoint* e = Find(endpoint);
  if (e == nullptr) return false;
  ComPtr<PolicyConfig> policy;
  if (FAILED(factory_.CreatePolicyConfig(policy.GetAddressOf()))) return false;
  for (ERole role : roles) {
    if (FAILED(policy->SetDefaultEndpoint(e->id.c_str(), role))) {
      return false;
    }
  }
  return true;
}

bool CoreAudioSystem::Watch(IMMNotificationClient* client) {
  // Only one client at a time: a second is refused until StopWatching clears client_.
  if (!enumerator_ || client_ != nullptr || client == nullptr ||
      FAILED(enumerator_->RegisterEndpointNotificationCallback(client))) {
    return false;
  }
  client_ = client;
  return true;
}

void CoreAudioSystem::StopWatching() {
  if (client_ == nullptr) return;
  // The enumerator still exists here because Stop calls this before resetting it.
  enumerator_->UnregisterEndpointNotificationCallback(client_);
  client_ = nullptr;
}

// Builds the session layer's view of playback endpoints, flagging those whose UTF-8 identifier is
// in arrived. The devices are borrowed from endpoints_ and are valid only until the next Describe
// or Stop.
std::vector<CoreAudioSessions::Endpoint> CoreAudioSystem::RenderEndpoints(
    const std::vector<std::string>& arrived) const {
  std::vector<CoreAudioSessions::Endpoint> render;
  for (const Endpoint& e : endpoints_) {
    if (!e.render) continue;
    const bool is_new =
        std::find(arrived.begin(), arrived.end(), e.utf8_id) != arrived.end();
    render.push_back({e.id, e.render.Get(), is_new});
  }
  return render;
}

bool CoreAudioSystem::DescribeStreams(std::vector<StreamFacts>* streams) {
  return enumerator_ &&
         sessions_.Describe(RenderEndpoints(), factory_,
                            capabilities_.routes ? &routes_ : nullptr, streams);
}

EndpointSystem::StreamWrite CoreAudioSystem::WriteStreamVolume(
    const std::string& stream, std::uint32_t level) {
  return sessions_.WriteVolume(stream, level);
}

EndpointSystem::StreamWrite CoreAudioSystem::WriteStreamMute(
    const std::string& stream, bool muted) {
  return sessions_.WriteMute(stream, muted);
}

EndpointSystem::StreamWrite CoreAudioSystem::RouteStream(
    const std::string& stream, const std::string& endpoint) {
  // Where there are no routes, CoreAudioProgramRoutes::Route does nothing:
  // here that is no success.
  const Endpoint* e = Find(endpoint);
  // An unknown endpoint, a recording endpoint (no render device) or missing routes all fail before
  // any session is touched.
  if (e == nullptr || !e->render || !enumerator_ || !capabilities_.routes) {
    return StreamWrite::kFailed;
  }
  return sessions_.Route(stream, e->id, routes_);
}

bool CoreAudioSystem::WatchSessions(IAudioSessionNotification* notification,
                                    const std::vector<std::string>& arrived) {
  return enumerator_ && sessions_.Watch(RenderEndpoints(arrived), notification);
}

// A fresh enumeration, independent of endpoints_. Only the success of the calls matters; the count
// itself is unused.
bool CoreAudioSystem::Reachable() {
  ComPtr<IMMDeviceCollection> collection;
  UINT count = 0;
  return enumerator_ &&
         SUCCEEDED(enumerator_->EnumAudioEndpoints(
             eRender, DEVICE_STATE_ACTIVE, collection.GetAddressOf())) &&
         SUCCEEDED(collection->GetCount(&count));
}

// The order matters: watching stops while the enumerator still exists, and sessions and routes let
// go of their COM objects before COM may be released. Calling Stop twice does no harm, since each
// step leaves nothing behind to undo.
void CoreAudioSystem::Stop() {
  StopWatching();
  sessions_.Stop();
  routes_.Stop();  // before COM is released
  endpoints_.clear();
  enumerator_.Reset();
  if (com_initialised_) CoUninitialize();
  com_initialised_ = false;
}
