// Plays N streams of silence at once, on one connection to the sound server,
// each with the same application.name: a burst of programs starting to play
// without a client per stream (a server takes few clients). Prints "ready"
// once every stream plays, and runs until SIGTERM.
//
// Usage: many_streams N PROGRAM
#include <pulse/context.h>
#include <pulse/mainloop-signal.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// State shared by every callback through its data pointer; it lives on main's stack, so it
// outlasts the loop and the teardown after it.
struct Streams {
  pa_mainloop* loop = nullptr;
  const char* program = nullptr;
  int count = 0;
  int ready = 0;
  std::vector<pa_stream*> streams;
};

void OnStreamState(pa_stream* stream, void* data) {
  auto* s = static_cast<Streams*>(data);
  const pa_stream_state_t state = pa_stream_get_state(stream);
  // A stream reaches READY once, so the count climbs to N and "ready" prints once; with N of 0 no
  // stream exists and it never prints.
  if (state == PA_STREAM_READY && ++s->ready == s->count) {
    std::puts("ready");
    std::fflush(stdout);
  } else if (!PA_STREAM_IS_GOOD(state)) {
    std::fputs("many_streams: a stream failed\n", stderr);
    pa_mainloop_quit(s->loop, 1);
  }
}

void OnContextState(pa_context* context, void* data) {
  auto* s = static_cast<Streams*>(data);
  const pa_context_state_t state = pa_context_get_state(context);
  if (!PA_CONTEXT_IS_GOOD(state)) {
    std::fputs("many_streams: the connection failed\n", stderr);
    pa_mainloop_quit(s->loop, 1);
    return;
  }
  // The context reports its earlier connecting states through this callback too, so streams are
  // made only once it is READY.
  if (state != PA_CONTEXT_READY) return;
  const pa_sample_spec format{PA_SAMPLE_S16LE, 44100, 2};
  for (int i = 0; i < s->count; ++i) {
    pa_proplist* properties = pa_proplist_new();
    // Each stream carries the same application.name, taken from PROGRAM.
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, s->program);
    pa_stream* stream = pa_stream_new_with_proplist(context, "silence", &format,
                                                    nullptr, properties);
    pa_proplist_free(properties);
    if (stream == nullptr) {
      pa_mainloop_quit(s->loop, 1);
      return;
    }
    pa_stream_set_state_callback(stream, OnStreamState, s);
    pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS,
                               nullptr, nullptr);
    // Kept so main can disconnect and release every stream after the loop ends.
    s->streams.push_back(stream);
  }
}

// SIGTERM arrives through the main loop, so a normal stop quits with status 0.
void OnSignal(pa_mainloop_api*, pa_signal_event*, int, void* data) {
  pa_mainloop_quit(static_cast<Streams*>(data)->loop, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: many_streams N PROGRAM\n", stderr);
    return 2;
  }
  Streams s;
  // A non-numeric N reads as 0, which makes no streams.
  s.count = std::atoi(argv[1]);
  s.program = argv[2];
  s.loop = pa_mainloop_new();
  pa_mainloop_api* api = pa_mainloop_get_api(s.loop);
  pa_signal_init(api);
  pa_signal_new(SIGTERM, OnSignal, &s);
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, s.program);
  pa_context* context =
      pa_context_new_with_proplist(api, s.program, properties);
  pa_proplist_free(properties);
  pa_context_set_state_callback(context, OnContextState, &s);
  // NOAUTOSPAWN makes this fail when no server is already running, rather than starting one.
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) <
      0) {
    std::fputs("many_streams: no server\n", stderr);
    return 1;
  }
  int status = 0;
  pa_mainloop_run(s.loop, &status);
  // Callbacks are cleared first, because disconnecting moves streams out of a good state and would
  // otherwise print a false failure.
  pa_context_set_state_callback(context, nullptr, nullptr);
  for (pa_stream* stream : s.streams) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
  pa_context_disconnect(context);
  pa_context_unref(context);
  pa_signal_done();
  pa_mainloop_free(s.loop);
  return status;
}
