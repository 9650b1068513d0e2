/*
 * Turns the server's subscription events into arrivals. WatchServer installs OnNews and subscribes
 * to sinks, sources, sink inputs and source outputs. OnNews keeps only new objects and asks the
 * server to describe each one, passing the PulseArrivals pointer on as userdata. The matching info
 * callback then builds the object's EndpointLine and hands it to Arrived, so that pointer has to
 * stay valid while the callback is installed.
 */
#include "mixer/pulse/pulse_watch.h"

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include "mixer/endpoints/program_model.h"
#include "mixer/pulse/pulse_streams.h"
#include "mixer/pulse/pulse_system.h"

namespace {

void Arrived(void* arrivals, const EndpointFacts& facts) {
  static_cast<PulseArrivals*>(arrivals)->Arrived(LineOfEndpoint(facts));
}

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* arrivals) {
  // The info callback runs once more with eol set and no info to end the reply. An object removed
  // before it could be described also arrives without info, so nothing is told for it.
  if (eol != 0 || info == nullptr) return;
  Arrived(arrivals, PulseEndpointFacts(Flow::kPlayback, info->index, info->name,
                                       info->description));
}

void OnSource(pa_context*, const pa_source_info* info, int eol,
              void* arrivals) {
  // A source that is a sink's monitor is skipped, so a sink is not reported a second time as a
  // recording device.
  if (eol != 0 || info == nullptr ||
      info->monitor_of_sink != PA_INVALID_INDEX) {
    return;
  }
  Arrived(arrivals, PulseEndpointFacts(Flow::kRecording, info->index,
                                       info->name, info->description));
}

void OnStream(pa_context*, const pa_sink_input_info* info, int eol,
              void* arrivals) {
  if (eol != 0 || info == nullptr) return;
  const EndpointLine line = LineOfStream(PulseStreamOf(*info).facts);
  // An empty name, that of a stream whose program has none, is no arrival.
  if (!line.name.empty()) static_cast<PulseArrivals*>(arrivals)->Arrived(line);
}

void OnRecordingStream(pa_context*, const pa_source_output_info* info, int eol,
                       void* arrivals) {
  if (eol != 0 || info == nullptr) return;
  const PulseStream stream = PulseStreamOf(*info);
  const EndpointLine line = LineOfStream(stream.facts);
  // Recording streams that PulseStreamOf marks as level meters are dropped as well.
  if (!stream.level_meter && !line.name.empty()) {
    static_cast<PulseArrivals*>(arrivals)->Arrived(line);
  }
}

void OnNews(pa_context* context, pa_subscription_event_type_t type,
            std::uint32_t index, void* arrivals) {
  if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_NEW) {
    return;  // a change, our own writes among them, or a removal
  }
  pa_operation* op = nullptr;
  switch (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) {
    case PA_SUBSCRIPTION_EVENT_SINK:
      op = pa_context_get_sink_info_by_index(context, index, OnSink, arrivals);
      break;
    case PA_SUBSCRIPTION_EVENT_SOURCE:
      op = pa_context_get_source_info_by_index(context, index, OnSource,
                                               arrivals);
      break;
    case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
      op = pa_context_get_sink_input_info(context, index, OnStream, arrivals);
      break;
    case PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT:
      op = pa_context_get_source_output_info(context, index, OnRecordingStream,
                                             arrivals);
      break;
    default: break;
  }
  // Releasing the handle does not cancel the request; its callback still runs when the answer
  // comes.
  if (op != nullptr) pa_operation_unref(op);
}

}  // namespace

bool WatchServer(pa_context* context, PulseArrivals* arrivals,
                 pa_context_success_cb_t subscribed, void* userdata) {
  // The callback is installed before the subscribe request goes out, so events sent once the
  // subscription holds already find it.
  pa_context_set_subscribe_callback(context, OnNews, arrivals);
  pa_operation* op = pa_context_subscribe(
      context,
      static_cast<pa_subscription_mask_t>(
          PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
          PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT),
      subscribed, userdata);
  if (op == nullptr) return false;
  pa_operation_unref(op);
  return true;
}

void StopWatchingServer(pa_context* context) {
  // Only the callback is cleared; the server keeps the subscription and goes on sending events,
  // which are then ignored.
  pa_context_set_subscribe_callback(context, nullptr, nullptr);
}
