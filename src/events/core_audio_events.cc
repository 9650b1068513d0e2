// The Windows source of device events: a notification client
// (endpoint_arrivals.h) registered with a Core Audio system of its own,
// apart from the mixer's, for endpoints that are added or become active,
// and a session notification (session_arrivals.h) registered with each
// render endpoint's session manager, those that arrive later included, for
// programs that start to play. The thread sleeps in WaitForMultipleObjects
// until an arrival or the console's Ctrl+C, Ctrl+Break or close sets an
// event.
#include "events/core_audio_events.h"

#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "events/endpoint_arrivals.h"
#include "events/session_arrivals.h"

namespace {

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

  DeviceEvent Next() override {
    while (pending_.empty()) {
      const HANDLE handles[] = {stop_requested, arrived_};
      const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
      if (woken == WAIT_OBJECT_0) return DeviceEvent{};  // stop
      if (woken != WAIT_OBJECT_0 + 1) {
        DeviceEvent failed;
        failed.kind = DeviceEvent::Kind::kFailed;
        failed.failure = "the wait for events failed (WaitForMultipleObjects)";
        return failed;
      }
      TakeArrivals();
      TakeSessions();
      TakePosted();
    }
    DeviceEvent event = std::move(pending_.front());
    pending_.pop_front();
    return event;
  }

  void Post(DeviceEvent event) override {
    AcquireSRWLockExclusive(&posted_lock_);
    posted_.push_back(std::move(event));
    ReleaseSRWLockExclusive(&posted_lock_);
    SetEvent(arrived_);
  }

 private:
  // What other threads posted, after the arrivals taken.
  void TakePosted() {
    AcquireSRWLockExclusive(&posted_lock_);
    for (DeviceEvent& event : posted_) pending_.push_back(std::move(event));
    posted_.clear();
    ReleaseSRWLockExclusive(&posted_lock_);
  }

  // The endpoints noted since the last call, that are active now, oldest
  // first. When they cannot be described, they are passed over: they may
  // have gone again meanwhile.
  void TakeArrivals() {
    const std::vector<std::string> ids = arrivals_->Take();
    std::vector<EndpointFacts> active;
    if (ids.empty() || !system_.Describe(&active)) return;
    // The programs on a render endpoint that arrived are watched too; one
    // that went again meanwhile is tried at its next arrival.
    system_.WatchSessions(sessions_.get());
    for (const std::string& id : ids) {
      for (const EndpointFacts& facts : active) {
        if (facts.id != id) continue;
        DeviceEvent event;
        event.kind = DeviceEvent::Kind::kArrived;
        event.endpoint = LineOfEndpoint(facts);
        pending_.push_back(std::move(event));
      }
    }
  }

  // The sessions noted since the last call, that are playing now, oldest
  // first, each as its program's line; those of no program's are passed
  // over, and so are all when they cannot be described.
  void TakeSessions() {
    const std::vector<std::string> ids = sessions_->Take();
    std::vector<EndpointFacts> active;
    std::vector<StreamFacts> playing;
    if (ids.empty() || !system_.Describe(&active) ||
        !system_.DescribeStreams(&playing)) {
      return;
    }
    for (const std::string& id : ids) {
      for (const StreamFacts& facts : playing) {
        if (facts.id != id) continue;
        DeviceEvent event;
        event.kind = DeviceEvent::Kind::kArrived;
        event.endpoint = LineOfStream(facts);
        if (!event.endpoint.name.empty()) pending_.push_back(std::move(event));
      }
    }
  }

  // Declared before the system, so that they outlive their registrations.
  std::unique_ptr<EndpointArrivals> arrivals_;
  std::unique_ptr<SessionArrivals> sessions_;
  CoreAudioSystem system_;
  HANDLE arrived_ = nullptr;
  std::deque<DeviceEvent> pending_;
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
