/*
 * Makes every connection to the sound server: a context named Kelvaron on the caller's main loop,
 * then a connection attempt to the default server that never starts one.
 */
#include "mixer/pulse/pulse_client.h"

#include <pulse/proplist.h>

namespace {
constexpr char CLIENT_NAME[] = "Kelvaron";
}  // namespace

pa_context* NewClientContext(pa_mainloop_api* api) {
  pa_proplist* properties = pa_proplist_new();
  if (properties == nullptr) return nullptr;
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, CLIENT_NAME);
  pa_context* context =
      pa_context_new_with_proplist(api, CLIENT_NAME, properties);
  pa_proplist_free(properties);
  return context;
}

// Success only means connecting has begun; the caller must wait until the context state becomes
// ready.
bool StartConnecting(pa_context* context) {
  return pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN,
                            nullptr) >= 0;
}
