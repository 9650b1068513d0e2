#include "mixer/endpoints/endpoint_arrivals.h"

std::vector<std::wstring> EndpointArrivals::Take() {
  AcquireSRWLockExclusive(&lock_);
  std::vector<std::wstring> taken;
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
  AcquireSRWLockExclusive(&lock_);
  arrived_.emplace_back(id);
  ReleaseSRWLockExclusive(&lock_);
  SetEvent(signal_);
}
