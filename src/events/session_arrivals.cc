/*
 * Collects the instance identifiers of sessions that the session manager reports on its own
 * thread: each is converted to UTF-8 and appended under the SRW lock before the signal is set, and
 * Take swaps the whole list out under that same lock. Reference counting only counts; it never
 * deletes the object.
 */
#include "events/session_arrivals.h"

#include <objbase.h>
#include <wrl/client.h>

#include <cwchar>

#include "mixer/core_audio/utf8_from_utf16.h"

std::vector<std::string> SessionArrivals::Take() {
  AcquireSRWLockExclusive(&lock_);
  std::vector<std::string> taken;
  // Swapping leaves created_ empty, so each identifier is returned by exactly one Take.
  taken.swap(created_);
  ReleaseSRWLockExclusive(&lock_);
  return taken;
}

HRESULT SessionArrivals::QueryInterface(REFIID iid, void** out) {
  if (iid != __uuidof(IUnknown) && iid != __uuidof(IAudioSessionNotification)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *out = static_cast<IAudioSessionNotification*>(this);
  return S_OK;
}

ULONG SessionArrivals::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG SessionArrivals::Release() {
  // Reaching zero frees nothing, since the owner keeps the object alive.
  return static_cast<ULONG>(InterlockedDecrement(&references_));
}

HRESULT SessionArrivals::OnSessionCreated(IAudioSessionControl* session) {
  Microsoft::WRL::ComPtr<IAudioSessionControl2> control;
  LPWSTR id = nullptr;
  if (session == nullptr ||
      FAILED(session->QueryInterface(
          __uuidof(IAudioSessionControl2),
          reinterpret_cast<void**>(control.GetAddressOf()))) ||
      FAILED(control->GetSessionInstanceIdentifier(&id)) || id == nullptr) {
    // A session whose identifier cannot be read is skipped, still answered with S_OK.
    CoTaskMemFree(id);
    return S_OK;
  }
  // Windows' wide strings are UTF-16.
  std::string utf8 = Utf8FromUtf16(std::u16string(id, id + std::wcslen(id)));
  CoTaskMemFree(id);
  AcquireSRWLockExclusive(&lock_);
  created_.push_back(std::move(utf8));
  ReleaseSRWLockExclusive(&lock_);
  // Set after the lock is released, so a woken Take finds the entry.
  SetEvent(signal_);
  return S_OK;
}
