// The Windows source of device events: the Core Audio system's notification
// client (endpoints added, or become active), on a system of its own apart
// from the mixer's. The thread sleeps in WaitForMultipleObjects until an
// arrival or the console's Ctrl+C, Ctrl+Break or close sets an event.
#include <windows.h>

#include <deque>
#include <vector>

#include "events/device_events.h"
#include "mixer/endpoints/core_audio_system.h"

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
  CoreAudioEvents() : system_(ComCoreAudioFactory()) {}

  ~CoreAudioEvents() override {
    system_.Stop();
    if (arrived_ != nullptr) CloseHandle(arrived_);
  }

  CoreAudioEvents(const CoreAudioEvents&) = delete;
  CoreAudioEvents& operator=(const CoreAudioEvents&) = delete;

  bool Start() {
    arrived_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (stop_requested == nullptr) {
      stop_requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    return arrived_ != nullptr && stop_requested != nullptr &&
           SetConsoleCtrlHandler(OnConsoleControl, TRUE) && system_.Start() &&
           system_.StartWatching(arrived_);
  }

  DeviceEvent Next() override {
    while (pending_.empty()) {
      const HANDLE handles[] = {stop_requested, arrived_};
      const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
      if (woken != WAIT_OBJECT_0 + 1) return DeviceEvent{};  // stop
      std::vector<EndpointFacts> arrived;
      if (!system_.TakeArrivals(&arrived)) continue;
      for (const EndpointFacts& facts : arrived) {
        DeviceEvent event;
        event.kind = DeviceEvent::Kind::kArrived;
        event.flow = facts.flow;
        event.name = LineNameFromUtf8(facts.name.empty() ? facts.id : facts.name);
        pending_.push_back(std::move(event));
      }
    }
    DeviceEvent event = std::move(pending_.front());
    pending_.pop_front();
    return event;
  }

 private:
  CoreAudioSystem system_;
  HANDLE arrived_ = nullptr;
  std::deque<DeviceEvent> pending_;
};

}  // namespace

std::unique_ptr<DeviceEvents> PlatformDeviceEvents() {
  auto events = std::make_unique<CoreAudioEvents>();
  if (!events->Start()) return nullptr;
  return events;
}
