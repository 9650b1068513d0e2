/*
 * Notes an endpoint when it is added, or when its state turns active.
 */
#include "events/core_audio/endpoint_arrivals.h"

HRESULT EndpointArrivals::OnDeviceAdded(LPCWSTR id) {
  Note(id);
  return S_OK;
}

HRESULT EndpointArrivals::OnDeviceStateChanged(LPCWSTR id, DWORD state) {
  if (state == DEVICE_STATE_ACTIVE) Note(id);
  return S_OK;
}
