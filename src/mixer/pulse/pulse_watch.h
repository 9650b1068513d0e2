// What a source of device events registers with the sound server to hear of
// arrivals, on a connection of its own (pulse_client.h): the server's news
// of its sinks, sources and sink inputs, of which a device (a sink, or a
// source that is no sink's monitor) or a program's stream that is new is
// told, once the server has described it, as its line, with the same facts
// as PulseSystem lists. One that is gone again by then is no arrival, nor
// is a stream whose program has no name.
#ifndef KELVARON_MIXER_PULSE_PULSE_WATCH_H_
#define KELVARON_MIXER_PULSE_PULSE_WATCH_H_

#include <pulse/context.h>

#include "mixer/endpoints/endpoint_model.h"

class PulseArrivals {
 public:
  virtual ~PulseArrivals() = default;
  // Called on the thread that runs the connection's main loop.
  virtual void Arrived(const EndpointLine& line) = 0;
};

// Subscribes `context`, which is ready, for `arrivals`, until StopWatching
// or the connection ends; `subscribed` is called with the server's answer
// and `userdata`. False when the subscription could not be asked for.
bool WatchServer(pa_context* context, PulseArrivals* arrivals,
                 pa_context_success_cb_t subscribed, void* userdata);
// No arrival is told from now on.
void StopWatchingServer(pa_context* context);

#endif  // KELVARON_MIXER_PULSE_PULSE_WATCH_H_
