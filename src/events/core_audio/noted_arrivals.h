// What the Windows source of device events registers with the Core Audio
// API to hear of arrivals: a COM object that a notifier calls on a thread
// of its own. It notes each identifier it is told of, in UTF-8 as the Core
// Audio system gives it, and sets a Win32 event so that the watching thread
// wakes; everything else stays on the watching thread. Its owner keeps it
// alive until it is unregistered: the reference count only tells whether
// everyone else gave theirs back.
#ifndef KELVARON_EVENTS_CORE_AUDIO_NOTED_ARRIVALS_H_
#define KELVARON_EVENTS_CORE_AUDIO_NOTED_ARRIVALS_H_

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "events/core_audio/srw_hold.h"
#include "mixer/core_audio/utf8_from_utf16.h"

template <class Interface>
class NotedArrivals : public Interface {
 public:
  // `signal` is set after each arrival noted.
  explicit NotedArrivals(HANDLE signal) : signal_(signal) {}
  virtual ~NotedArrivals() = default;
  NotedArrivals(const NotedArrivals&) = delete;
  NotedArrivals& operator=(const NotedArrivals&) = delete;

  // The identifiers noted since the last call, oldest first.
  std::vector<std::string> Take() {
    const SrwHold hold(lock_);
    return std::exchange(arrived_, {});
  }
  // References held by others than its owner.

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid != __uuidof(IUnknown) && iid != __uuidof(Interface)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *out = static_cast<Interface*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    return static_cast<ULONG>(InterlockedDecrement(&references_));
  }

 protected:
  void Note(LPCWSTR id) {
    if (id == nullptr) return;
    std::string utf8 = Utf8FromWide(id);
    {
      const SrwHold hold(lock_);
      arrived_.push_back(std::move(utf8));
    }
    SetEvent(signal_);
  }

 private:
  HANDLE signal_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<std::string> arrived_;
  volatile LONG references_ = 0;
};

#endif  // KELVARON_EVENTS_CORE_AUDIO_NOTED_ARRIVALS_H_
