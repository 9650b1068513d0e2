// The notification client that the Windows source of device events
// registers with the device enumerator: it notes each endpoint that is added
// or becomes active, and sets a Win32 event so that the watching thread
// wakes. The enumerator calls it on a thread of its own; everything else of
// the endpoints stays on the watching thread.
#ifndef KELVARON_EVENTS_ENDPOINT_ARRIVALS_H_
#define KELVARON_EVENTS_ENDPOINT_ARRIVALS_H_

#include <mmdeviceapi.h>
#include <windows.h>

#include <string>
#include <vector>

class EndpointArrivals : public IMMNotificationClient {
 public:
  // `signal` is set after each arrival noted.
  explicit EndpointArrivals(HANDLE signal) : signal_(signal) {}
  virtual ~EndpointArrivals() = default;
  EndpointArrivals(const EndpointArrivals&) = delete;
  EndpointArrivals& operator=(const EndpointArrivals&) = delete;

  // The identifiers noted since the last call, in UTF-8 as the Core Audio
  // system gives them, oldest first.
  std::vector<std::string> Take();
  // References held by others than its owner.
  ULONG references() const { return references_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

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

 private:
  void Note(LPCWSTR id);

  HANDLE signal_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<std::string> arrived_;
  // The object lives as long as its owner, who unregisters it first; the
  // count only tells whether everyone else gave theirs back.
  volatile LONG references_ = 0;
};

#endif  // KELVARON_EVENTS_ENDPOINT_ARRIVALS_H_
