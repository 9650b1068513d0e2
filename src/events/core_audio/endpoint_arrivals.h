// The notification client that the Windows source of device events
// registers with the device enumerator: it notes each endpoint that is added
// or becomes active (noted_arrivals.h).
#ifndef KELVARON_EVENTS_CORE_AUDIO_ENDPOINT_ARRIVALS_H_
#define KELVARON_EVENTS_CORE_AUDIO_ENDPOINT_ARRIVALS_H_

#include <mmdeviceapi.h>

#include "events/core_audio/noted_arrivals.h"

class EndpointArrivals : public NotedArrivals<IMMNotificationClient> {
 public:
  using NotedArrivals::NotedArrivals;

  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR id) override;
  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR id,
                                                 DWORD state) override;
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole,
                                                   LPCWSTR) override {
    return S_OK;  // our own writes among them: not an arrival
  }
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR,
                                                   const PROPERTYKEY) override {
    return S_OK;
  }
};

#endif  // KELVARON_EVENTS_CORE_AUDIO_ENDPOINT_ARRIVALS_H_
