// How every connection of the tool to the sound server is made.
#ifndef KELVARON_MIXER_PULSE_PULSE_CLIENT_H_
#define KELVARON_MIXER_PULSE_PULSE_CLIENT_H_

#include <pulse/context.h>
#include <pulse/mainloop-api.h>

// A context on `api` for a client named "Kelvaron" (`application.name`),
// not yet connected; null when it cannot be made. The client library's own
// messages go where the program's main() sent them (mixer_policies.h).
pa_context* NewClientContext(pa_mainloop_api* api);

// Starts connecting `context` to the server that is there, never starting
// one. False when the connection cannot even start.
bool StartConnecting(pa_context* context);

#endif  // KELVARON_MIXER_PULSE_PULSE_CLIENT_H_
