/*
 * Reads and sets the playback endpoint that Windows keeps for one process, through the
 * AudioPolicyConfig activation factory loaded from combase.dll on first use. Open loads the string
 * and activation functions, activates the factory and keeps the first known interface it answers
 * to. Its outcome is cached in `opened_` until Stop clears it. Route turns an endpoint identifier
 * into a device interface path and sets it for both roles. RoutedEndpoint reads both roles back
 * and reports an endpoint only when they agree. Where the factory cannot be reached, both report
 * success and change nothing.
 */
#include "mixer/core_audio/core_audio_program_routes.h"

#include <objbase.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// A playback endpoint's device interface path: the endpoint's identifier
// between the software-device prefix and the interface class of audio
// rendering.
constexpr std::wstring_view kPathPrefix = L"\\\\?\\SWD#MMDEVAPI#";
constexpr std::wstring_view kRenderSuffix =
    L"#{e6327cad-dcec-4949-ae8a-991e976a79d2}";
// Far beyond any endpoint's identifier ("{0.0.0.00000000}.{GUID}"); what
// Windows reports is read no further.
constexpr std::size_t kMaxEndpointChars = 512;
// Text longer than this is refused before it is copied, on both the read and the path checks.
constexpr std::size_t kMaxPathChars =
    kPathPrefix.size() + kMaxEndpointChars + kRenderSuffix.size();
// No factory implements more interfaces than this.
constexpr ULONG kMaxInterfaces = 256;

// The interfaces known, the newest first: both have the same methods.
constexpr const IID* kInterfaces[] = {
    &IID_KelvaronAudioPolicyConfigFactory,
    &IID_KelvaronAudioPolicyConfigFactoryWindows10};

// The roles of a program's device: what plays its sound.
constexpr ERole kRoles[] = {eConsole, eMultimedia};

// A '#' separates the parts of a device path and a NUL ends the text, so an identifier holding
// either is refused going in. EndpointOfPath applies the same check on the way back.
bool EndpointIdFits(const std::wstring& endpoint) {
  return !endpoint.empty() && endpoint.size() <= kMaxEndpointChars &&
         endpoint.find_first_of(std::wstring_view(L"#\0", 2)) ==
             std::wstring::npos;
}

// Lengths are compared first; CompareStringOrdinal then matches code point by code point, ignoring
// case.
bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The endpoint identifier in a playback endpoint's device path; empty for
// any other text.
std::wstring EndpointOfPath(std::wstring_view path) {
  // Strictly longer than prefix plus suffix, so the identifier between them is never empty. For
  // example, a path 20 characters longer than both together yields a 20-character identifier.
  if (path.size() <= kPathPrefix.size() + kRenderSuffix.size() ||
      path.size() > kMaxPathChars ||
      !SameIgnoringCase(path.substr(0, kPathPrefix.size()), kPathPrefix) ||
      !SameIgnoringCase(path.substr(path.size() - kRenderSuffix.size()),
                        kRenderSuffix)) {
    return {};
  }
  std::wstring endpoint(
      path.substr(kPathPrefix.size(),
                  path.size() - kPathPrefix.size() - kRenderSuffix.size()));
  return EndpointIdFits(endpoint) ? endpoint : std::wstring();
}

// Null when the module has no such export; LoadRuntime checks each result.
template <class Function>
Function Lookup(HMODULE module, const char* name) {
  // Through the generic function type, which any function pointer converts
  // to and from without a warning.
  return reinterpret_cast<Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

CoreAudioProgramRoutes::CoreAudioProgramRoutes() = default;

// A factory getter given here is kept by LoadRuntime in place of RoGetActivationFactory.
CoreAudioProgramRoutes::CoreAudioProgramRoutes(GetActivationFactory get_factory)
    : get_factory_(std::move(get_factory)) {}

CoreAudioProgramRoutes::~CoreAudioProgramRoutes() {
  // Releases the factory before combase is freed.
  Stop();
  if (combase_ != nullptr) FreeLibrary(combase_);
}

bool CoreAudioProgramRoutes::Available() { return Open(); }

bool CoreAudioProgramRoutes::Route(DWORD process,
                                   const std::wstring& endpoint) {
  // Without the factory, routing is taken as not supported rather than failed.
  if (!Open()) return true;
  if (process == 0 || !EndpointIdFits(endpoint)) return false;
  std::wstring path(kPathPrefix);
  path.append(endpoint).append(kRenderSuffix);
  HSTRING device = nullptr;
  if (FAILED(create_string_(path.c_str(), static_cast<UINT32>(path.size()),
                            &device))) {
    return false;
  }
  // Stops at the first role refused. An earlier role may already hold the new device then.
  bool routed = true;
  for (ERole role : kRoles) {
    if (FAILED(factory_->SetPersistedDefaultAudioEndpoint(process, eRender,
                                                          role, device))) {
      routed = false;
      break;
    }
  }
  delete_string_(device);
  return routed;
}

bool CoreAudioProgramRoutes::RoutedEndpoint(DWORD process,
                                            std::wstring* endpoint) {
  // Cleared first, so an empty result means no single route, whatever is returned.
  endpoint->clear();
  if (!Open() || process == 0) return true;
  std::wstring first;
  std::wstring second;
  if (!ReadRole(process, kRoles[0], &first) ||
      !ReadRole(process, kRoles[1], &second)) {
    return false;
  }
  // Where the roles disagree, or either has none, the result stays empty and still returns true.
  if (first == second) *endpoint = std::move(first);
  return true;
}

void CoreAudioProgramRoutes::Stop() {
  factory_.Reset();
  opened_ = false;
}

bool CoreAudioProgramRoutes::Open() {
  if (opened_) return factory_ != nullptr;
  // Set before trying, so a failed open is not tried again until Stop clears it.
  opened_ = true;
  if (!LoadRuntime()) return false;
  HSTRING class_id = nullptr;
  if (FAILED(create_string_(
          kAudioPolicyConfigClass,
          static_cast<UINT32>(std::size(kAudioPolicyConfigClass) - 1),
          &class_id))) {
    return false;
  }
  ComPtr<IInspectable> factory;
  const HRESULT result =
      get_factory_(class_id, __uuidof(IInspectable),
                   reinterpret_cast<void**>(factory.GetAddressOf()));
  delete_string_(class_id);
  return SUCCEEDED(result) && factory != nullptr &&
         PickInterface(factory.Get());
}

bool CoreAudioProgramRoutes::LoadRuntime() {
  if (combase_ == nullptr) {
    // From the system's folder alone, never from beside the program.
    combase_ =
        LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (combase_ == nullptr) return false;
    create_string_ = Lookup<CreateString>(combase_, "WindowsCreateString");
    delete_string_ = Lookup<DeleteString>(combase_, "WindowsDeleteString");
    string_buffer_ =
        Lookup<StringBuffer>(combase_, "WindowsGetStringRawBuffer");
    // Only when no getter was given at construction.
    if (!get_factory_) {
      using RoGetActivationFactory = HRESULT(WINAPI*)(HSTRING, REFIID, void**);
      const auto activate =
          Lookup<RoGetActivationFactory>(combase_, "RoGetActivationFactory");
      if (activate != nullptr) get_factory_ = activate;
    }
  }
  // Checked on every call, since combase stays loaded even when an export is missing.
  return create_string_ != nullptr && delete_string_ != nullptr &&
         string_buffer_ != nullptr && get_factory_;
}

bool CoreAudioProgramRoutes::PickInterface(IInspectable* factory) {
  // The known interfaces among those it lists; all of them in turn where it
  // lists none of them, or cannot list them.
  std::vector<const IID*> candidates;
  ULONG count = 0;
  IID* listed = nullptr;
  if (SUCCEEDED(factory->GetIids(&count, &listed)) && listed != nullptr) {
    // A count beyond kMaxInterfaces is read no further than that.
    const ULONG read = std::min(count, kMaxInterfaces);
    for (const IID* known : kInterfaces) {
      if (std::find(listed, listed + read, *known) != listed + read) {
        candidates.push_back(known);
      }
    }
  }
  // CoTaskMemFree accepts null, so this runs whether or not the listing succeeded.
  CoTaskMemFree(listed);
  if (candidates.empty()) {
    candidates.assign(std::begin(kInterfaces), std::end(kInterfaces));
  }
  for (const IID* iid : candidates) {
    if (SUCCEEDED(factory->QueryInterface(
            *iid,
            reinterpret_cast<void**>(factory_.ReleaseAndGetAddressOf()))) &&
        factory_ != nullptr) {
      return true;
    }
  }
  factory_.Reset();
  return false;
}

bool CoreAudioProgramRoutes::ReadRole(DWORD process, ERole role,
                                      std::wstring* endpoint) {
  HSTRING device = nullptr;
  if (FAILED(factory_->GetPersistedDefaultAudioEndpoint(process, eRender, role,
                                                        &device))) {
    return false;
  }
  // No device is kept for this role; `endpoint` is left as given.
  if (device == nullptr) return true;
  UINT32 length = 0;
  const wchar_t* text = string_buffer_(device, &length);
  if (text != nullptr && length <= kMaxPathChars) {
    *endpoint = EndpointOfPath(std::wstring_view(text, length));
  }
  delete_string_(device);
  return true;
}
