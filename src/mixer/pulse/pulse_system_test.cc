// The endpoint system of the sound server against a server that takes the
// connection and never answers: a socket nobody reads.
#include "mixer/pulse/pulse_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "mixer/bounded_wait.h"

namespace {

using std::chrono::milliseconds;

// A socket that takes connections (the kernel queues them) and never
// answers.
class SilentServer {
 public:
  SilentServer() {
    path_ = testing::TempDir() + "kelvaron-silent-" + std::to_string(getpid());
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                  path_.c_str());
    unlink(path_.c_str());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 8) != 0) {
      ADD_FAILURE() << "no socket at " << path_;
    }
  }
  ~SilentServer() {
    close(fd_);
    unlink(path_.c_str());
  }
  std::string address() const { return "unix:" + path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

milliseconds ProcessTime() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::duration_cast<milliseconds>(
      std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

// The thread of the bounded waits may be late to let a wait go (here: the
// program's policy takes its time). The waiting loop must not poll the
// server meanwhile.
TEST(PulseSystemTest, AWaitPastItsBoundUsesNoProcessorUntilLetGo) {
  SilentServer server;
  setenv("PULSE_SERVER", server.address().c_str(), 1);
  SetWaitUnansweredPolicy(
      [](const char*) { std::this_thread::sleep_for(milliseconds(700)); });
  PulseSystem system;
  const milliseconds before = ProcessTime();
  const auto start = std::chrono::steady_clock::now();
  bool started = true;
  {
    // The bound of an apply, shorter than the connection's own.
    BoundedWait apply("mixerOpen error", milliseconds(200));
    started = system.Start();
  }
  const auto took = std::chrono::steady_clock::now() - start;
  const milliseconds used = ProcessTime() - before;
  SetWaitUnansweredPolicy(EndRunOnUnansweredWait);
  EXPECT_FALSE(started);
  EXPECT_GE(took, milliseconds(900));
  EXPECT_LT(took, milliseconds(5000)) << "the outer bound was not kept";
  EXPECT_LT(used, milliseconds(150))
      << "the processor time of a wait of "
      << std::chrono::duration_cast<milliseconds>(took).count() << " ms";
}

}  // namespace
