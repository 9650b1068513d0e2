// The Linux source of device events while the sound server cannot be
// reached: it starts all the same, says that the server did not answer, and
// connects again after a pause that doubles from 100 ms.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pulse/context.h>
#include <stdlib.h>

#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "events/device_events.h"

namespace {

using Clock = std::chrono::steady_clock;

std::mutex attempts_lock;
std::vector<Clock::time_point> attempts;

}  // namespace

// Every attempt to connect is noted, then made by the client library.
extern "C" int pa_context_connect(pa_context* context, const char* server,
                                  pa_context_flags_t flags,
                                  const pa_spawn_api* api) {
  using Connect = int (*)(pa_context*, const char*, pa_context_flags_t,
                          const pa_spawn_api*);
  static const auto connect =
      reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "pa_context_connect"));
  {
    std::lock_guard<std::mutex> lock(attempts_lock);
    attempts.push_back(Clock::now());
  }
  return connect(context, server, flags, api);
}

namespace {

std::size_t Attempts() {
  std::lock_guard<std::mutex> lock(attempts_lock);
  return attempts.size();
}

TEST(PulseEventsTest, TheServerIsTriedAgainAfterAPauseThatDoubles) {
  // A server that is not there: each attempt fails at once.
  setenv("PULSE_SERVER", "unix:/nonexistent/kelvaron-test", 1);
  {
    std::lock_guard<std::mutex> lock(attempts_lock);
    attempts.clear();
  }
  std::unique_ptr<DeviceEvents> events = PlatformDeviceEvents();
  std::string failure;
  ASSERT_TRUE(events->Start(failure)) << failure;
  EXPECT_FALSE(events->SystemAnswered());
  std::thread stopper([] {
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (Attempts() < 5 && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::raise(SIGTERM);
  });
  EXPECT_EQ(events->Next().kind, DeviceEvent::Kind::kStop);
  stopper.join();

  std::lock_guard<std::mutex> lock(attempts_lock);
  ASSERT_GE(attempts.size(), 5u);
  using std::chrono::milliseconds;
  const milliseconds pauses[] = {milliseconds(100), milliseconds(200),
                                 milliseconds(400), milliseconds(800)};
  Clock::duration all{};
  for (std::size_t i = 0; i < 4; ++i) {
    const Clock::duration gap = attempts[i + 1] - attempts[i];
    EXPECT_GE(gap, pauses[i] - milliseconds(5)) << "pause " << i;
    all += gap;
  }
  // 1.5 s when each pause doubles; a busy machine may add to each.
  EXPECT_LT(all, milliseconds(2500));
}

}  // namespace
