// For the tests of the Core Audio code: the audio sessions of an endpoint as
// in-process COM objects (com_test_objects.h): its session manager, the
// manager's session enumerator, and each session's control and volume.
#ifndef KELVARON_SUPPORT_CORE_AUDIO_CORE_AUDIO_SESSION_FAKES_H_
#define KELVARON_SUPPORT_CORE_AUDIO_CORE_AUDIO_SESSION_FAKES_H_

#include <audioclient.h>
#include <audiopolicy.h>

#include <memory>
#include <string>
#include <vector>

#include "support/core_audio/com_test_objects.h"

// A program's session: its control and its volume, one object with one
// reference count, as Windows hands them out.
class Session : public Object<IAudioSessionControl2> {
 public:
  Session(Faults& f, std::wstring id_, std::wstring display_, DWORD process_)
      : Object(f),
        id(std::move(id_)),
        display(std::move(display_)),
        process(process_),
        volume(*this) {}
  std::wstring id;
  std::wstring display;
  DWORD process;
  bool system_sounds = false;
  AudioSessionState state = AudioSessionStateActive;
  float level = 1.0f;
  BOOL muted = FALSE;
  // What the volume's setters return once the session's endpoint is gone.
  HRESULT gone = S_OK;

  // The volume interface is answered by the nested Volume object, which shares this session's
  // reference count, so AddRef goes to the session. Volume forwards its own QueryInterface back
  // here, so either interface can reach the other. One pointer serves both IAudioSessionControl
  // and IAudioSessionControl2, since the second derives from the first.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == __uuidof(ISimpleAudioVolume)) {
      AddRef();
      *out = static_cast<ISimpleAudioVolume*>(&volume);
      return S_OK;
    }
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IAudioSessionControl) ||
        iid == __uuidof(IAudioSessionControl2)) {
      AddRef();
      *out = static_cast<IAudioSessionControl2*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE GetState(AudioSessionState* out) override {
    // When Fail reports a fault for this name, E_FAIL is returned and `out` is left unwritten; the
    // other getters follow the same pattern.
    if (Fail("GetState")) return E_FAIL;
    *out = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDisplayName(LPWSTR* out) override {
    if (Fail("GetDisplayName")) return E_FAIL;
    *out = TaskText(display);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSessionInstanceIdentifier(LPWSTR* out) override {
    if (Fail("GetSessionInstanceIdentifier")) return E_FAIL;
    *out = TaskText(id);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetProcessId(DWORD* out) override {
    if (Fail("GetProcessId")) return E_FAIL;
    *out = process;
    return S_OK;
  }
  // Its failure would be an answer too: not counted.
  HRESULT STDMETHODCALLTYPE IsSystemSoundsSession() override {
    // S_OK means it is the system sounds session and S_FALSE means it is not. No Fail check is
    // made, so tests cannot inject an error here.
    return system_sounds ? S_OK : S_FALSE;
  }

  // Not used by the code under test.
  HRESULT STDMETHODCALLTYPE SetDisplayName(LPCWSTR, LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIconPath(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetIconPath(LPCWSTR, LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetGroupingParam(GUID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetGroupingParam(LPCGUID, LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  RegisterAudioSessionNotification(IAudioSessionEvents*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  UnregisterAudioSessionNotification(IAudioSessionEvents*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSessionIdentifier(LPWSTR*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetDuckingPreference(WINBOOL) override {
    return E_NOTIMPL;
  }

 private:
  class Volume : public ISimpleAudioVolume {
   public:
    explicit Volume(Session& session) : s_(session) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      return s_.QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return s_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return s_.Release(); }

    // The injected fault is checked before `gone`, and a failed call never stores the value. For
    // example, with `gone` set to AUDCLNT_E_DEVICE_INVALIDATED, SetMasterVolume(0.3f) returns that
    // code and `level` keeps its old value. The getters ignore `gone`.
    HRESULT STDMETHODCALLTYPE SetMasterVolume(float value, LPCGUID) override {
      if (s_.Fail("SetMasterVolume")) return E_FAIL;
      if (FAILED(s_.gone)) return s_.gone;
      s_.level = value;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMasterVolume(float* value) override {
      if (s_.Fail("GetMasterVolume")) return E_FAIL;
      *value = s_.level;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMute(WINBOOL value, LPCGUID) override {
      // Fault names here carry the interface prefix, so a fault on this SetMute is a separate
      // entry from a bare "SetMute".
      if (s_.Fail("ISimpleAudioVolume::SetMute")) return E_FAIL;
      if (FAILED(s_.gone)) return s_.gone;
      s_.muted = value;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMute(WINBOOL* value) override {
      if (s_.Fail("ISimpleAudioVolume::GetMute")) return E_FAIL;
      *value = s_.muted;
      return S_OK;
    }

   private:
    // Volume is a member of the session it refers to, so this reference stays valid for as long as
    // the Volume exists.
    Session& s_;
  };
  Volume volume;
};

class SessionList : public Object<IAudioSessionEnumerator> {
 public:
  explicit SessionList(Faults& f) : Object(f) {
    SetInterfaceId(__uuidof(IAudioSessionEnumerator));
  }
  // These pointers are not owned; they point into SessionManager::owned_, in the order Add was
  // called.
  std::vector<Session*> sessions;
  // GetCount sets this and RegisterSessionNotification clears it, so a test can tell whether the
  // sessions were counted after registering.
  bool counted = false;

  HRESULT STDMETHODCALLTYPE GetCount(int* count) override {
    if (Fail("IAudioSessionEnumerator::GetCount")) return E_FAIL;
    *count = static_cast<int>(sessions.size());
    counted = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSession(int i,
                                       IAudioSessionControl** out) override {
    if (Fail("GetSession")) return E_FAIL;
    // An index equal to the size is rejected before HandOut. With two sessions, GetSession(2)
    // returns E_INVALIDARG and writes nothing to `out`.
    if (i < 0 || static_cast<std::size_t>(i) >= sessions.size()) {
      return E_INVALIDARG;
    }
    HandOut(sessions[static_cast<std::size_t>(i)], out);
    return S_OK;
  }
};

// An endpoint's session manager, which owns its sessions. It holds a
// reference to the notification registered with it, as Windows does.
class SessionManager : public Object<IAudioSessionManager2> {
 public:
  // Members are initialized in declaration order, so `list` is built before `faults_`. That is why
  // `list` takes `f` directly rather than `faults_`.
  explicit SessionManager(Faults& f) : Object(f), list(f), faults_(f) {
    SetInterfaceId(__uuidof(IAudioSessionManager2));
  }

  // Each session is held by a unique_ptr, so its address stays the same when owned_ grows, and the
  // raw pointer in `list` stays valid. The returned reference lets callers adjust fields, as in
  // Add(...).level = 0.5f.
  Session& Add(const wchar_t* id, const wchar_t* display, DWORD process) {
    owned_.push_back(std::make_unique<Session>(faults_, id, display, process));
    list.sessions.push_back(owned_.back().get());
    return *owned_.back();
  }
  // The result is true only if the manager, its enumerator and every session are each balanced.
  bool Balanced() const {
    bool all = Object::Balanced() && list.Balanced();
    for (const auto& s : owned_) all = all && s->Balanced();
    return all;
  }

  SessionList list;
  IAudioSessionNotification* notification = nullptr;
  // ~0UL means no notification has been unregistered yet. After UnregisterSessionNotification it
  // holds the count returned by Release, so 0 shows the manager held the last reference.
  ULONG notification_references_left = ~0UL;

  HRESULT STDMETHODCALLTYPE
  GetSessionEnumerator(IAudioSessionEnumerator** out) override {
    if (Fail("GetSessionEnumerator")) return E_FAIL;
    HandOut(&list, out);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  RegisterSessionNotification(IAudioSessionNotification* n) override {
    if (Fail("RegisterSessionNotification")) return E_FAIL;
    // Only one notification can be registered at a time: a second registration, or a null one,
    // returns E_INVALIDARG and takes no reference.
    if (n == nullptr || notification != nullptr) return E_INVALIDARG;
    // The reference taken here is released only by UnregisterSessionNotification.
    n->AddRef();
    notification = n;
    list.counted = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  UnregisterSessionNotification(IAudioSessionNotification* n) override {
    // No Fail check is made here. Only the currently registered pointer is accepted, so
    // unregistering twice returns E_INVALIDARG the second time.
    if (n == nullptr || n != notification) return E_INVALIDARG;
    notification_references_left = n->Release();
    notification = nullptr;
    return S_OK;
  }

  // Not used by the code under test.
  HRESULT STDMETHODCALLTYPE
  GetAudioSessionControl(LPCGUID, DWORD, IAudioSessionControl**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  GetSimpleAudioVolume(LPCGUID, DWORD, ISimpleAudioVolume**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  RegisterDuckNotification(LPCWSTR, IAudioVolumeDuckNotification*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  UnregisterDuckNotification(IAudioVolumeDuckNotification*) override {
    return E_NOTIMPL;
  }

 private:
  Faults& faults_;
  std::vector<std::unique_ptr<Session>> owned_;
};

#endif  // KELVARON_SUPPORT_CORE_AUDIO_CORE_AUDIO_SESSION_FAKES_H_
