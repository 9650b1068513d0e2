/*
 * Runs on the enumerator's thread for arrivals: each added or newly active endpoint's identifier
 * is turned into UTF-8, queued under the SRW lock, and the signal is set; Take, on the watching
 * thread, empties the queue in one swap.
 */
#include "events/endpoint_arrivals.h"

#include <cwchar>

#include "mixer/core_audio/utf8_from_utf16.h"

std::vector<std::string> EndpointArrivals::Take() {
  AcquireSRWLockExclusive(&lock_);
  std::vector<std::string> taken;
  taken.swap(arrived_);
  ReleaseSRWLockExclusive(&lock_);
  return taken;
}

HRESULT EndpointArrivals::QueryInterface(REFIID iid, void** out) {
  if (iid != __uuidof(IUnknown) && iid != __uuidof(IMMNotificationClient)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *out = static_cast<IMMNotificationClient*>(this);
  return S_OK;
}

ULONG EndpointArrivals::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG EndpointArrivals::Release() {
  // Reaching zero frees nothing; its owner deletes it.
  return static_cast<ULONG>(InterlockedDecrement(&references_));
}

HRESULT EndpointArrivals::OnDeviceAdded(LPCWSTR id) {
  Note(id);
  return S_OK;
}

HRESULT EndpointArrivals::OnDeviceStateChanged(LPCWSTR id, DWORD state) {
  if (state == DEVICE_STATE_ACTIVE) Note(id);
  return S_OK;
}

void EndpointArrivals::Note(LPCWSTR id) {
  if (id == nullptr) return;
  // Windows' wide strings are UTF-16.
  std::string utf8 = Utf8FromUtf16(std::u16string(id, id + std::wcslen(id)));
  AcquireSRWLockExclusive(&lock_);
  arrived_.push_back(std::move(utf8));
  ReleaseSRWLockExclusive(&lock_);
  // Set after the identifier is queued, so the woken thread finds it.
  SetEvent(signal_);
}
