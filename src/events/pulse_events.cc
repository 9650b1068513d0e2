// The Linux source of device events: the sound server (PulseAudio, or
// PipeWire through pipewire-pulse), on a connection of its own that
// subscribes to the sinks and sources and reports the ones that are new.
// Its main loop blocks until the server sends something or a signal comes:
// nothing is polled. A lost connection is made again after a pause that
// doubles up to a bound, for as long as the program runs.
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-signal.h>
#include <pulse/mainloop.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <deque>

#include "events/device_events.h"
#include "mixer/bounded_wait.h"
#include "mixer/pulse/pulse_client.h"

namespace {

using std::chrono::milliseconds;

// The pause before connecting again: doubled after each failure, up to the
// bound, and back to the first once connected.
constexpr milliseconds FIRST_PAUSE{100};
constexpr milliseconds LONGEST_PAUSE{2000};

class PulseEvents : public DeviceEvents {
 public:
  PulseEvents() {
    // A wait for the server that runs out fails that one application (the
    // operation's notice is printed with it), and the program runs on: the
    // next arrival or reconnection tries again.
    SetWaitExpiredPolicy([](const char*) {});
    loop_ = pa_mainloop_new();
    api_ = pa_mainloop_get_api(loop_);
    pa_signal_init(api_);
    for (int signal : {SIGINT, SIGTERM}) pa_signal_new(signal, OnSignal, this);
    Connect();
  }

  ~PulseEvents() override {
    Disconnect();
    if (timer_ != nullptr) api_->time_free(timer_);
    pa_signal_done();  // frees the signal events too
    pa_mainloop_free(loop_);
  }

  PulseEvents(const PulseEvents&) = delete;
  PulseEvents& operator=(const PulseEvents&) = delete;

  DeviceEvent Next() override {
    while (!stop_ && pending_.empty()) {
      if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) stop_ = true;
    }
    if (stop_) return DeviceEvent{};
    DeviceEvent event = std::move(pending_.front());
    pending_.pop_front();
    return event;
  }

 private:
  void Connect() {
    context_ = NewClientContext(api_);
    if (context_ == nullptr) {
      RetryLater();
      return;
    }
    pa_context_set_state_callback(context_, OnState, this);
    pa_context_set_subscribe_callback(context_, OnDeviceEvent, this);
    if (!StartConnecting(context_)) {
      Disconnect();
      RetryLater();
      return;
    }
    // A server that accepts the connection but never answers is given up
    // like one that is gone.
    StartTimer(MIXER_WAIT_BOUND);
  }

  void Disconnect() {
    if (context_ == nullptr) return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }

  void RetryLater() {
    StartTimer(pause_);
    pause_ = std::min(pause_ * 2, LONGEST_PAUSE);
  }

  void StartTimer(milliseconds after) {
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when,
                   static_cast<pa_usec_t>(after.count()) * PA_USEC_PER_MSEC);
    if (timer_ == nullptr) {
      timer_ = api_->time_new(api_, &when, OnTimer, this);
    } else {
      api_->time_restart(timer_, &when);
    }
  }

  void StopTimer() {
    if (timer_ != nullptr) api_->time_restart(timer_, nullptr);
  }

  // The timer either ends a pause before connecting again or gives up a
  // connection that did not become ready in time.
  static void OnTimer(pa_mainloop_api*, pa_time_event*, const timeval*,
                      void* data) {
    auto* self = static_cast<PulseEvents*>(data);
    self->StopTimer();
    if (self->context_ != nullptr) {
      self->Disconnect();
      self->RetryLater();
    } else {
      self->Connect();
    }
  }

  static void OnState(pa_context* context, void* data) {
    auto* self = static_cast<PulseEvents*>(data);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
      self->StopTimer();
      self->pause_ = FIRST_PAUSE;
      pa_operation* op = pa_context_subscribe(
          context,
          static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                              PA_SUBSCRIPTION_MASK_SOURCE),
          nullptr, nullptr);
      if (op != nullptr) pa_operation_unref(op);
      // The first connection finds what the start applied to; any later
      // one a server that may have lost it.
      if (self->lost_) {
        DeviceEvent event;
        event.kind = DeviceEvent::Kind::kSystemBack;
        self->pending_.push_back(std::move(event));
      }
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
      self->lost_ = true;
      self->Disconnect();
      self->RetryLater();
    }
  }

  static void OnDeviceEvent(pa_context* context,
                            pa_subscription_event_type_t type,
                            std::uint32_t index, void* data) {
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_NEW) {
      return;  // a change, our own writes among them, or a removal
    }
    pa_operation* op = nullptr;
    switch (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) {
      case PA_SUBSCRIPTION_EVENT_SINK:
        op = pa_context_get_sink_info_by_index(context, index, OnSink, data);
        break;
      case PA_SUBSCRIPTION_EVENT_SOURCE:
        op =
            pa_context_get_source_info_by_index(context, index, OnSource, data);
        break;
      default: break;
    }
    if (op != nullptr) pa_operation_unref(op);
  }

  static void OnSink(pa_context*, const pa_sink_info* info, int eol,
                     void* data) {
    if (eol != 0 || info == nullptr) return;
    static_cast<PulseEvents*>(data)->Arrived(Flow::kPlayback, info->name,
                                             info->description);
  }

  static void OnSource(pa_context*, const pa_source_info* info, int eol,
                       void* data) {
    // A sink's monitor is not a device to record from.
    if (eol != 0 || info == nullptr ||
        info->monitor_of_sink != PA_INVALID_INDEX) {
      return;
    }
    static_cast<PulseEvents*>(data)->Arrived(Flow::kRecording, info->name,
                                             info->description);
  }

  // Named as the endpoint system names it: by its description, else its
  // server name.
  void Arrived(Flow flow, const char* name, const char* description) {
    DeviceEvent event;
    event.kind = DeviceEvent::Kind::kArrived;
    event.flow = flow;
    event.name = LineNameFromUtf8(description != nullptr && *description != '\0'
                                      ? description
                                      : (name != nullptr ? name : ""));
    pending_.push_back(std::move(event));
  }

  static void OnSignal(pa_mainloop_api*, pa_signal_event*, int, void* data) {
    static_cast<PulseEvents*>(data)->stop_ = true;
  }

  pa_mainloop* loop_ = nullptr;
  pa_mainloop_api* api_ = nullptr;
  pa_context* context_ = nullptr;
  pa_time_event* timer_ = nullptr;
  std::deque<DeviceEvent> pending_;
  milliseconds pause_ = FIRST_PAUSE;
  bool lost_ = false;  // a connection failed or went since the start
  bool stop_ = false;
};

}  // namespace

std::unique_ptr<DeviceEvents> PlatformDeviceEvents() {
  return std::make_unique<PulseEvents>();
}
