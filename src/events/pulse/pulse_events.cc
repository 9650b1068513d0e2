// The Linux source of device events: the sound server (PulseAudio, or
// PipeWire through pipewire-pulse), on a connection of its own that
// subscribes to the sinks, sources and sink inputs and reports the ones
// that are new: a device that arrives, or a program that starts to play.
// Start returns once the subscription stands, so nothing that arrives while
// the program applies its file at start is missed. Its main loop blocks
// until the server sends something, a timer runs out, a signal comes or
// another thread posts an event: nothing is polled. A server that is not
// there yet when it starts is waited for, and a lost connection is made
// again, after a pause that doubles from 100 ms up to 2 s (back_off.h), for
// as long as the program runs; a connection that stood and went is told
// once, as is its coming back.
#include <fcntl.h>
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/timeval.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "events/back_off.h"
#include "events/device_events.h"
#include "mixer/bounded_wait.h"
#include "mixer/pulse/pulse_client.h"
#include "mixer/pulse/pulse_watch.h"

namespace {

using std::chrono::milliseconds;

// The write end of the pipe through which SIGINT and SIGTERM reach the main
// loop; -1 while no source listens for them.
std::atomic<int> signal_pipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// A stop asked for: the apply under way leaves its wait for the sound
// system at once (the signal interrupts the poll it sleeps in), and the
// main loop hears of it through the pipe.
extern "C" void OnStopSignal(int) {
  const int saved = errno;
  CutShortEveryWait();
  const int fd = signal_pipe.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  errno = saved;
}

class PulseEvents : public DeviceEvents, private PulseArrivals {
 public:
  PulseEvents() = default;

  ~PulseEvents() override {
    Disconnect();
    if (timer_ != nullptr) api_->time_free(timer_);
    if (signal_event_ != nullptr) {
      sigaction(SIGINT, &previous_[0], nullptr);
      sigaction(SIGTERM, &previous_[1], nullptr);
      signal_pipe.store(-1);
      api_->io_free(signal_event_);
    }
    for (int fd : signal_fds_) {
      if (fd >= 0) close(fd);
    }
    if (loop_ != nullptr) pa_mainloop_free(loop_);
  }

  PulseEvents(const PulseEvents&) = delete;
  PulseEvents& operator=(const PulseEvents&) = delete;

  bool Start(std::string& failure) override {
    loop_ = pa_mainloop_new();
    if (loop_ == nullptr) {
      failure = "the event loop could not be made (pa_mainloop_new)";
      return false;
    }
    api_ = pa_mainloop_get_api(loop_);
    if (!CatchSignals()) {
      failure = "SIGINT and SIGTERM could not be caught (sigaction)";
      return false;
    }
    Connect();
    // Until the subscription stands, or the server is found gone (it is then
    // waited for); the timer bounds the wait for an answer.
    while (!subscribed_ && context_ != nullptr && failure_.empty() && !stop_) {
      Iterate();
    }
    failure = failure_;
    return failure_.empty();
  }

  bool SystemAnswered() const override { return subscribed_; }

  // The signal cut short the waits of the apply under way before the main
  // loop has taken it in.
  bool StopAsked() const override { return stop_ || WaitsCutShort(); }

  DeviceEvent Next() override {
    while (!stop_ && failure_.empty() && pending_.empty() && !TakePosted()) {
      Iterate();
    }
    return Take();
  }

  DeviceEvent NextBefore(std::chrono::steady_clock::time_point until) override {
    using std::chrono::steady_clock;
    bool looked = false;
    while (!stop_ && failure_.empty() && pending_.empty() && !TakePosted()) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
          until - steady_clock::now());
      if (left.count() <= 0) {
        // Past the time already (the caller was busy): what came meanwhile,
        // a signal above all, is taken in first, without waiting.
        if (!std::exchange(looked, true)) {
          Iterate(0);
          continue;
        }
        DeviceEvent idle;
        idle.kind = DeviceEvent::Kind::kIdle;
        return idle;
      }
      Iterate(static_cast<int>(std::min<long long>(INT_MAX, left.count())));
    }
    return Take();
  }

  void Post(DeviceEvent event) override {
    {
      const std::lock_guard<std::mutex> lock(posted_mutex_);
      posted_.push_back(std::move(event));
    }
    pa_mainloop_wakeup(loop_);  // a wakeup never goes lost: it is a pipe
  }

 private:
  // The first event noted, kStop once asked to stop, kFailed once failed.
  DeviceEvent Take() {
    DeviceEvent event;
    if (stop_) return event;
    if (!failure_.empty()) {
      event.kind = DeviceEvent::Kind::kFailed;
      event.failure = failure_;
      return event;
    }
    event = std::move(pending_.front());
    pending_.pop_front();
    return event;
  }

  // Moves what other threads posted to the events to report; false when
  // there was none. A signal already come is handled first, without
  // waiting: SIGTERM during an apply ends watch before it starts the
  // apply of a change posted meanwhile.
  bool TakePosted() {
    {
      const std::lock_guard<std::mutex> lock(posted_mutex_);
      if (posted_.empty()) return false;
      for (DeviceEvent& event : posted_) pending_.push_back(std::move(event));
      posted_.clear();
    }
    Iterate(0);
    return true;
  }

  // Blocks until the server sends something, a timer runs out, a signal
  // comes, another thread posts an event or `timeout` microseconds have
  // passed (-1: no limit), and handles it.
  void Iterate(int timeout = -1) {
    if (pa_mainloop_prepare(loop_, timeout) < 0 ||
        pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0) {
      failure_ = "the event loop failed (pa_mainloop_iterate)";
    }
  }

  void Connect() {
    context_ = NewClientContext(api_);
    if (context_ == nullptr) {
      failure_ = "no client of the sound server could be made (pa_context_new)";
      return;
    }
    pa_context_set_state_callback(context_, OnState, this);
    // A connection that fails at once has been given up (and its retry
    // planned) by OnState already.
    if (!StartConnecting(context_)) {
      if (context_ != nullptr) Lost();
      return;
    }
    // A server that accepts the connection but never answers is given up
    // like one that is gone.
    StartTimer(MIXER_WAIT_BOUND);
  }

  void Disconnect() {
    subscribed_ = false;
    if (context_ == nullptr) return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    StopWatchingServer(context_);
    pa_context_disconnect(context_);  // cancels what is still asked
    pa_context_unref(context_);
    context_ = nullptr;
  }

  // The connection failed or went: it is made again after a pause, and the
  // server, once back, may have lost what was applied to it.
  void Lost() {
    // Told once, when a connection that stood goes.
    if (subscribed_) {
      DeviceEvent event;
      event.kind = DeviceEvent::Kind::kSystemGone;
      pending_.push_back(std::move(event));
    }
    lost_ = true;
    Disconnect();
    StartTimer(back_off_.Next());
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
  // connection that was not subscribed in time.
  static void OnTimer(pa_mainloop_api*, pa_time_event*, const timeval*,
                      void* data) {
    auto* self = static_cast<PulseEvents*>(data);
    self->StopTimer();
    if (self->context_ != nullptr) {
      self->Lost();
    } else {
      self->Connect();
    }
  }

  static void OnState(pa_context* context, void* data) {
    auto* self = static_cast<PulseEvents*>(data);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
      if (!WatchServer(context, self, OnSubscribed, self)) {
        self->failure_ =
            "the subscription to the sound server's devices "
            "could not be asked for (pa_context_subscribe)";
      }
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
      self->Lost();
    }
  }

  static void OnSubscribed(pa_context* context, int success, void* data) {
    auto* self = static_cast<PulseEvents*>(data);
    if (success == 0) {
      // A connection that went meanwhile is told by OnState.
      if (pa_context_get_state(context) == PA_CONTEXT_READY) {
        self->failure_ =
            "the sound server refused the subscription to its devices";
      }
      return;
    }
    self->subscribed_ = true;
    self->StopTimer();
    self->back_off_.Reset();
    // The first connection finds what the start applied to; any later one a
    // server that may have lost it.
    if (self->lost_) {
      DeviceEvent event;
      event.kind = DeviceEvent::Kind::kSystemBack;
      self->pending_.push_back(std::move(event));
    }
  }

  void Arrived(const EndpointLine& line) override {
    DeviceEvent event;
    event.kind = DeviceEvent::Kind::kArrived;
    event.line = line;
    pending_.push_back(std::move(event));
  }

  // SIGINT and SIGTERM, through a pipe the main loop watches.
  bool CatchSignals() {
    if (pipe2(signal_fds_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    signal_event_ = api_->io_new(api_, signal_fds_[0], PA_IO_EVENT_INPUT,
                                 OnSignalPipe, this);
    if (signal_event_ == nullptr) return false;
    signal_pipe.store(signal_fds_[1]);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // The calls a signal interrupts elsewhere go on; a poll is left all
    // the same.
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, &previous_[0]) == 0 &&
           sigaction(SIGTERM, &action, &previous_[1]) == 0;
  }

  static void OnSignalPipe(pa_mainloop_api*, pa_io_event*, int fd,
                           pa_io_event_flags_t, void* data) {
    char bytes[16];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    static_cast<PulseEvents*>(data)->stop_ = true;
  }

  pa_mainloop* loop_ = nullptr;
  pa_mainloop_api* api_ = nullptr;
  int signal_fds_[2] = {-1, -1};  // the pipe of SIGINT and SIGTERM
  pa_io_event* signal_event_ = nullptr;
  struct sigaction previous_[2]{};  // of SIGINT and SIGTERM, given back
  pa_context* context_ = nullptr;
  pa_time_event* timer_ = nullptr;
  std::deque<DeviceEvent> pending_;
  BackOff back_off_;
  bool subscribed_ = false;  // the connection's subscription stands
  bool lost_ = false;        // a connection failed or went since the start
  bool stop_ = false;
  std::string failure_;  // what failed, for good
  std::mutex posted_mutex_;
  std::deque<DeviceEvent> posted_;  // posted by other threads
};

}  // namespace

std::unique_ptr<DeviceEvents> PlatformDeviceEvents() {
  return std::make_unique<PulseEvents>();
}
