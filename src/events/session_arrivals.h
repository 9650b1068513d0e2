// The session notification that the Windows source of device events
// registers with each render endpoint's session manager: it notes each
// session that is created (a program starting to play), by its instance
// identifier, and sets a Win32 event so that the watching thread wakes. The
// session manager calls it on a thread of its own.
#ifndef KELVARON_EVENTS_SESSION_ARRIVALS_H_
#define KELVARON_EVENTS_SESSION_ARRIVALS_H_

#include <audiopolicy.h>
#include <windows.h>

#include <string>
#include <vector>

class SessionArrivals : public IAudioSessionNotification {
 public:
  // `signal` is set after each session noted.
  explicit SessionArrivals(HANDLE signal) : signal_(signal) {}
  virtual ~SessionArrivals() = default;
  SessionArrivals(const SessionArrivals&) = delete;
  SessionArrivals& operator=(const SessionArrivals&) = delete;

  // The identifiers noted since the last call, in UTF-8 as the Core Audio
  // system gives them, oldest first.
  std::vector<std::string> Take();
  // References held by others than its owner.
  ULONG references() const { return references_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE
  OnSessionCreated(IAudioSessionControl* session) override;

 private:
  HANDLE signal_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<std::string> created_;
  // The object lives as long as its owner, who unregisters it first; the
  // count only tells whether everyone else gave theirs back.
  volatile LONG references_ = 0;
};

#endif  // KELVARON_EVENTS_SESSION_ARRIVALS_H_
