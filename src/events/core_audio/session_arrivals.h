// The session notification that the Windows source of device events
// registers with each render endpoint's session manager: it notes each
// session that is created (a program starting to play) by its instance
// identifier (noted_arrivals.h).
#ifndef KELVARON_EVENTS_CORE_AUDIO_SESSION_ARRIVALS_H_
#define KELVARON_EVENTS_CORE_AUDIO_SESSION_ARRIVALS_H_

#include <audiopolicy.h>

#include "events/core_audio/noted_arrivals.h"

class SessionArrivals : public NotedArrivals<IAudioSessionNotification> {
 public:
  using NotedArrivals::NotedArrivals;

  HRESULT STDMETHODCALLTYPE
  OnSessionCreated(IAudioSessionControl* session) override;
};

#endif  // KELVARON_EVENTS_CORE_AUDIO_SESSION_ARRIVALS_H_
