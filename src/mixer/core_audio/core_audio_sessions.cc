/*
 * Lists the audio sessions of render endpoints and keeps each session's control and volume
 * interfaces so later writes can reach them by instance identifier. Describe walks every
 * endpoint's session manager and turns each session into StreamFacts through ReadSession, skipping
 * sessions that cannot be read. It refills sessions_, which WriteVolume and WriteMute search, so
 * writes only reach sessions from the latest successful Describe. Watch registers one notification
 * object with each endpoint's session manager and tracks the registrations so that Stop can undo
 * them all.
 */
#include "mixer/core_audio/core_audio_sessions.h"

#include <audioclient.h>
#include <objbase.h>

#include <utility>

#include "mixer/core_audio/core_audio_system.h"
#include "mixer/core_audio/core_audio_volume.h"
#include "mixer/core_audio/utf8_from_utf16.h"

using Microsoft::WRL::ComPtr;
using StreamWrite = EndpointSystem::StreamWrite;

namespace {

// Text the system handed out (CoTaskMemAlloc), let go of.
std::wstring Take(LPWSTR text) {
  // A null pointer from the system yields an empty string rather than undefined behaviour.
  std::wstring taken(text != nullptr ? text : L"");
  CoTaskMemFree(text);
  return taken;
}

// What became of a write that returned `result`: a session whose endpoint
// went away has gone with it.
StreamWrite Outcome(HRESULT result) {
  // A device invalidated under the session is reported as gone, so the caller can drop the stream;
  // any other failure is a plain failure.
  if (SUCCEEDED(result)) return StreamWrite::kWritten;
  return result == AUDCLNT_E_DEVICE_INVALIDATED ? StreamWrite::kGone
                                                : StreamWrite::kFailed;
}

// The program of a session that is not the system's sounds.
bool ReadProgram(IAudioSessionControl2* control, CoreAudioFactory& factory,
                 std::string* program) {
  LPWSTR text = nullptr;
  if (FAILED(control->GetDisplayName(&text))) return false;
  const std::wstring display = Take(text);
  // Empty names and names starting with '@' (resource references) fall back to the executable's
  // file name.
  if (!display.empty() && display[0] != L'@') {
    *program = Utf8FromWide(display);
    return true;
  }
  // A session that spans several processes tells the first of them.
  DWORD process = 0;
  if (FAILED(control->GetProcessId(&process))) return false;
  *program = Utf8FromWide(factory.ProgramFileOf(process));
  return true;
}

// False when the session is left out: expired, or ending while it is asked.
bool ReadSession(IAudioSessionControl* base, CoreAudioFactory& factory,
                 ComPtr<IAudioSessionControl2>& control,
                 ComPtr<ISimpleAudioVolume>& volume, StreamFacts* facts) {
  AudioSessionState state = AudioSessionStateExpired;
  LPWSTR id = nullptr;
  // Checks run in order and stop at the first failure. An expired state, or any failing call,
  // leaves the session out; the caller discards whatever control was filled.
  if (FAILED(base->QueryInterface(
          __uuidof(IAudioSessionControl2),
          reinterpret_cast<void**>(control.GetAddressOf()))) ||
      FAILED(control->GetState(&state)) || state == AudioSessionStateExpired ||
      FAILED(control->GetSessionInstanceIdentifier(&id))) {
    return false;
  }
  facts->id = Utf8FromWide(Take(id));
  // IsSystemSoundsSession returns S_OK only for the system-sounds session, so a failure also
  // counts as an ordinary session.
  facts->system_sounds = control->IsSystemSoundsSession() == S_OK;
  float level = 0;
  BOOL muted = FALSE;
  // The system-sounds session skips the program lookup, leaving its program empty.
  if ((!facts->system_sounds &&
       !ReadProgram(control.Get(), factory, &facts->program)) ||
      FAILED(control->QueryInterface(
          __uuidof(ISimpleAudioVolume),
          reinterpret_cast<void**>(volume.GetAddressOf()))) ||
      FAILED(volume->GetMasterVolume(&level)) ||
      FAILED(volume->GetMute(&muted))) {
    return false;
  }
  facts->level = ScalarToLevel(level);
  facts->muted = muted != FALSE;
  return true;
}

}  // namespace

// Opens the process with the least access that still allows reading its image name, and returns
// only the part after the last backslash or slash. For example, "C:\Apps\player.exe" gives
// "player.exe"; a path with no separator comes back whole, since npos + 1 wraps to 0. An
// unopenable or unreadable process gives an empty string.
std::wstring CoreAudioFactory::ProgramFileOf(DWORD process) {
  HANDLE handle =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (handle == nullptr) return L"";
  // QueryFullProcessImageNameW takes the buffer size in and returns the written length, without
  // the terminator, through size.
  std::wstring path(32768, L'\0');  // the longest path Windows has
  DWORD size = static_cast<DWORD>(path.size());
  const BOOL read = QueryFullProcessImageNameW(handle, 0, path.data(), &size);
  CloseHandle(handle);
  if (!read) return L"";
  path.resize(size);
  return path.substr(path.find_last_of(L"\\/") + 1);
}

// sessions_ is cleared first, so no session from an earlier call stays writable. Facts are
// gathered in a local vector, so *streams is replaced only when every endpoint is listed; one
// failing endpoint clears sessions_ and leaves *streams as it was.
bool CoreAudioSessions::Describe(const std::vector<Endpoint>& endpoints,
                                 CoreAudioFactory& factory,
                                 std::vector<StreamFacts>* streams) {
  sessions_.clear();
  std::vector<StreamFacts> facts;
  for (const Endpoint& endpoint : endpoints) {
    if (!DescribeEndpoint(endpoint.device, factory, &facts)) {
      sessions_.clear();
      return false;
    }
  }
  *streams = std::move(facts);
  return true;
}

// A failure to reach the manager, enumerator or count fails the whole endpoint. A single session
// that fails is skipped instead, so one ending session does not hide the others.
bool CoreAudioSessions::DescribeEndpoint(IMMDevice* device,
                                         CoreAudioFactory& factory,
                                         std::vector<StreamFacts>* streams) {
  ComPtr<IAudioSessionManager2> manager;
  ComPtr<IAudioSessionEnumerator> sessions;
  int count = 0;
  if (FAILED(
          device->Activate(__uuidof(IAudioSessionManager2), CLSCTX_ALL, nullptr,
                           reinterpret_cast<void**>(manager.GetAddressOf()))) ||
      FAILED(manager->GetSessionEnumerator(sessions.GetAddressOf())) ||
      FAILED(sessions->GetCount(&count))) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    ComPtr<IAudioSessionControl> control;
    Session session;
    StreamFacts facts;
    if (FAILED(sessions->GetSession(i, control.GetAddressOf())) ||
        !ReadSession(control.Get(), factory, session.control, session.volume,
                     &facts)) {
      continue;
    }
    // The identifier is copied into the session before facts is moved out below.
    session.id = facts.id;
    sessions_.push_back(std::move(session));
    streams->push_back(std::move(facts));
  }
  return true;
}

// Linear search by instance identifier. The pointer stays valid only until sessions_ changes, in
// the next Describe or Stop.
const CoreAudioSessions::Session* CoreAudioSessions::Find(
    const std::string& session) const {
  for (const Session& s : sessions_) {
    if (s.id == session) return &s;
  }
  return nullptr;
}

StreamWrite CoreAudioSessions::WriteVolume(const std::string& session,
                                           std::uint32_t level) {
  const Session* s = Find(session);
  float scalar = 0;
  // An unknown session, or a level LevelToScalar refuses, fails without calling the system.
  if (s == nullptr || !LevelToScalar(level, &scalar)) {
    return StreamWrite::kFailed;
  }
  return Outcome(s->volume->SetMasterVolume(scalar, nullptr));
}

StreamWrite CoreAudioSessions::WriteMute(const std::string& session,
                                         bool muted) {
  const Session* s = Find(session);
  if (s == nullptr) return StreamWrite::kFailed;
  return Outcome(s->volume->SetMute(muted ? TRUE : FALSE, nullptr));
}

// Only one notification object is accepted until Stop clears notification_. A different one is
// refused, and it is remembered here even if every registration below fails.
bool CoreAudioSessions::Watch(const std::vector<Endpoint>& endpoints,
                              IAudioSessionNotification* notification) {
  if (notification == nullptr ||
      (notification_ != nullptr && notification != notification_)) {
    return false;
  }
  notification_ = notification;
  // The manager of an endpoint that went, or went and came back, sends
  // nothing more (an unregistration that fails there changes nothing).
  std::erase_if(registrations_, [&](const Registration& r) {
    for (const Endpoint& endpoint : endpoints) {
      if (endpoint.id == r.endpoint && !endpoint.arrived) return false;
    }
    r.manager->UnregisterSessionNotification(notification);
    return true;
  });
  bool registered = true;
  for (const Endpoint& endpoint : endpoints) {
    bool known = false;
    for (const Registration& r : registrations_) {
      known = known || r.endpoint == endpoint.id;
    }
    if (known) continue;
    Registration r;
    r.endpoint = endpoint.id;
    ComPtr<IAudioSessionEnumerator> sessions;
    int sessions_count = 0;
    // A manager that could not be activated or registered is not stored, so the next Watch tries
    // this endpoint again; the remaining endpoints are still tried.
    if (FAILED(endpoint.device->Activate(
            __uuidof(IAudioSessionManager2), CLSCTX_ALL, nullptr,
            reinterpret_cast<void**>(r.manager.GetAddressOf()))) ||
        FAILED(r.manager->RegisterSessionNotification(notification))) {
      registered = false;
      continue;
    }
    // The manager sends no notification until the sessions were counted.
    if (FAILED(r.manager->GetSessionEnumerator(sessions.GetAddressOf())) ||
        FAILED(sessions->GetCount(&sessions_count))) {
      // The registration did succeed here, so it is undone before the endpoint is dropped, to keep
      // an unstored manager from notifying.
      r.manager->UnregisterSessionNotification(notification);
      registered = false;
      continue;
    }
    registrations_.push_back(std::move(r));
  }
  return registered;
}

// Unregisters with the stored notification; clearing notification_ lets a later Watch accept any
// object.
void CoreAudioSessions::Stop() {
  for (Registration& r : registrations_) {
    r.manager->UnregisterSessionNotification(notification_);
  }
  registrations_.clear();
  notification_ = nullptr;
  sessions_.clear();
}
