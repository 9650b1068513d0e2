// The Windows source of device events: a notification client
// (endpoint_arrivals.h) registered with a Core Audio system of its own,
// apart from the mixer's, for endpoints that are added or become active,
// and a session notification (session_arrivals.h) registered with each
// render endpoint's session manager, those that arrive later included, for
// programs that start to play. The thread sleeps in WaitForMultipleObjects
// until an arrival or the console's Ctrl+C, Ctrl+Break or close sets an
// event.
//
// When the audio service goes (its own notification, audio_service_watch.h,
// or the enumerator failing when an arrival is taken), every object of the
// old service is let go, and new ones are made after a pause that doubles
// from 100 ms up to 2 s (back_off.h), at once when the service tells it
// runs again; once the notifications stand again, the system is reported
// back. The wait ends too at the time NextBefore is given, for the applies
// watch tries again.
#include "events/core_audio/core_audio_events.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "events/back_off.h"
#include "events/core_audio/audio_service_watch.h"
#include "events/core_audio/endpoint_arrivals.h"
#include "events/core_audio/session_arrivals.h"
#include "events/core_audio/srw_hold.h"

namespace {

using Clock = std::chrono::steady_clock;

// The milliseconds a wait may take to reach `until`, rounded up so that it
// does not end just before it; INFINITE for no time at all.
DWORD MillisecondsTill(Clock::time_point until) {
  if (until == Clock::time_point::max()) return INFINITE;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  if (left.count() <= 0) return 0;
  return left.count() >= static_cast<long long>(INFINITE)
             ? INFINITE - 1
             : static_cast<DWORD>(left.count());
}

// Set by the console control handler, which runs on a thread of its own.
HANDLE stop_requested = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  SetEvent(stop_requested);
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT ||
      type == CTRL_SHUTDOWN_EVENT) {
    // The process ends when this returns: give the watching thread the
    // time to end it first, with status 0.
    Sleep(4000);
  }
  return TRUE;
}

class CoreAudioEvents : public DeviceEvents {
 public:
  explicit CoreAudioEvents(CoreAudioFactory& factory) : system_(factory) {}

  ~CoreAudioEvents() override {
    system_.Stop();  // unregisters the client before it goes
    if (arrived_ != nullptr) CloseHandle(arrived_);
  }

  CoreAudioEvents(const CoreAudioEvents&) = delete;
  CoreAudioEvents& operator=(const CoreAudioEvents&) = delete;

  bool Start(std::string& failure) override {
    arrived_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (stop_requested == nullptr) {
      stop_requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    if (arrived_ == nullptr || stop_requested == nullptr) {
      failure = "no event could be made (CreateEvent)";
      return false;
    }
    if (!SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
      failure = "Ctrl+C could not be caught (SetConsoleCtrlHandler)";
      return false;
    }
    arrivals_ = std::make_unique<EndpointArrivals>(arrived_);
    sessions_ = std::make_unique<SessionArrivals>(arrived_);
    service_.Start();  // where it cannot, the enumerator tells alone
    if (!system_.Start() || !system_.Watch(arrivals_.get())) {
      failure =
          "the endpoints' notifications could not be registered "
          "(RegisterEndpointNotificationCallback)";
      return false;
    }
    std::vector<EndpointFacts> active;
    if (!system_.Describe(&active) || !system_.WatchSessions(sessions_.get())) {
      failure =
          "the sessions' notifications could not be registered "
          "(RegisterSessionNotification)";
      return false;
    }
    return true;
  }

  // The service's own answers: Start fails where it cannot be reached.
  bool SystemAnswered() const override { return true; }
  bool StopAsked() const override {
    return stop_requested != nullptr &&
           WaitForSingleObject(stop_requested, 0) == WAIT_OBJECT_0;
  }

  DeviceEvent Next() override { return NextBefore(Clock::time_point::max()); }

  DeviceEvent NextBefore(Clock::time_point until) override {
    while (pending_.empty()) {
      // The service's news, whichever alertable wait ran it.
      HearService();
      if (!pending_.empty()) break;
      if (lost_ && Clock::now() >= reconnect_at_) {
        Reconnect();
        continue;
      }
      if (until != Clock::time_point::max() && Clock::now() >= until) {
        DeviceEvent idle;
        idle.kind = DeviceEvent::Kind::kIdle;
        return idle;
      }
      const HANDLE handles[] = {stop_requested, arrived_};
      const DWORD woken = WaitForMultipleObjectsEx(
          2, handles, FALSE,
          MillisecondsTill(lost_ ? std::min(until, reconnect_at_) : until),
          TRUE);
      if (woken == WAIT_OBJECT_0) return DeviceEvent{};  // stop
      // Heard at the top, or a time come: told there.
      if (woken == WAIT_IO_COMPLETION || woken == WAIT_TIMEOUT) continue;
      if (woken != WAIT_OBJECT_0 + 1) {
        DeviceEvent failed;
        failed.kind = DeviceEvent::Kind::kFailed;
        failed.failure = "the wait for events failed (WaitForMultipleObjects)";
        return failed;
      }
      if (!lost_) TakeNoted();
      // A file change comes whether or not the service is there.
      TakePosted();
    }
    DeviceEvent event = std::move(pending_.front());
    pending_.pop_front();
    return event;
  }

  void Post(DeviceEvent event) override {
    {
      const SrwHold hold(posted_lock_);
      posted_.push_back(std::move(event));
    }
    SetEvent(arrived_);
  }

 private:
  // The service stopped: everything of it is let go, and it is tried again
  // after the first pause.
  void Lose() {
    lost_ = true;
    back_off_.Reset();
    reconnect_at_ = Clock::now() + back_off_.Next();
    system_.Stop();
  }

  // New objects, the notifications registered with them; the system is
  // back once they all stand, else it is tried again after a longer pause.
  // What was noted meanwhile is covered by the whole file.
  void Reconnect() {
    system_.Stop();
    arrivals_->Take();
    sessions_->Take();
    std::vector<EndpointFacts> active;
    if (system_.Start() && system_.Watch(arrivals_.get()) &&
        system_.Describe(&active) && system_.WatchSessions(sessions_.get())) {
      lost_ = false;
      back_off_.Reset();
      DeviceEvent back;
      back.kind = DeviceEvent::Kind::kSystemBack;
      pending_.push_back(std::move(back));
      return;
    }
    system_.Stop();
    reconnect_at_ = Clock::now() + back_off_.Next();
  }

  void HearService() {
    switch (service_.Take()) {
      case AudioServiceWatch::Change::kStopped:
        if (!lost_) Lose();
        break;
      case AudioServiceWatch::Change::kRunning:
        // Unless the system is back already, found by a try of its own.
        if (lost_) Reconnect();
        break;
      case AudioServiceWatch::Change::kNone: break;
    }
  }

  // After a failure to describe what arrived: the service is gone when the
  // enumerator itself no longer answers.
  void CheckReachable() {
    if (!system_.Reachable()) Lose();
  }

  // What other threads posted, after the arrivals taken.
  void TakePosted() {
    const SrwHold hold(posted_lock_);
    for (DeviceEvent& event : posted_) pending_.push_back(std::move(event));
    posted_.clear();
  }

  // What was noted since the last call and is there now, oldest first: the
  // endpoints that arrived and are active, then the sessions that began and
  // are playing, each as its line (those of no program's are passed over).
  // What cannot be described is passed over: it may have gone again
  // meanwhile.
  void TakeNoted() {
    const std::vector<std::string> endpoints = arrivals_->Take();
    const std::vector<std::string> sessions = sessions_->Take();
    if (endpoints.empty() && sessions.empty()) return;
    std::vector<EndpointFacts> active;
    if (!system_.Describe(&active)) {
      CheckReachable();
      return;
    }
    if (!endpoints.empty()) {
      // The programs on a render endpoint that arrived are watched too, on
      // its device of now (one plugged back has a new one); one that went
      // again meanwhile is tried at its next arrival.
      system_.WatchSessions(sessions_.get(), endpoints);
      Report(endpoints, active, LineOfEndpoint);
    }
    if (sessions.empty()) return;
    std::vector<StreamFacts> playing;
    if (!system_.DescribeStreams(&playing)) {
      CheckReachable();
      return;
    }
    Report(sessions, playing, LineOfStream);
  }

  // An arrival for each of `ids` found among `found`, as `line_of` makes
  // its line; one whose line has no name is no line's.
  template <class Facts>
  void Report(const std::vector<std::string>& ids,
              const std::vector<Facts>& found,
              EndpointLine (*line_of)(const Facts&)) {
    for (const std::string& id : ids) {
      for (const Facts& facts : found) {
        if (facts.id != id) continue;
        DeviceEvent event;
        event.kind = DeviceEvent::Kind::kArrived;
        event.line = line_of(facts);
        if (!event.line.name.empty()) pending_.push_back(std::move(event));
      }
    }
  }

  // Declared before the system, so that they outlive their registrations.
  std::unique_ptr<EndpointArrivals> arrivals_;
  std::unique_ptr<SessionArrivals> sessions_;
  CoreAudioSystem system_;
  HANDLE arrived_ = nullptr;
  std::deque<DeviceEvent> pending_;
  AudioServiceWatch service_;
  bool lost_ = false;  // the service went and is not back yet
  BackOff back_off_;   // the pauses between tries while it is
  Clock::time_point reconnect_at_;
  SRWLOCK posted_lock_ = SRWLOCK_INIT;
  std::deque<DeviceEvent> posted_;  // posted by other threads
};

}  // namespace

std::unique_ptr<DeviceEvents> CoreAudioDeviceEvents(CoreAudioFactory& factory) {
  return std::make_unique<CoreAudioEvents>(factory);
}

std::unique_ptr<DeviceEvents> PlatformDeviceEvents() {
  return CoreAudioDeviceEvents(ComCoreAudioFactory());
}
