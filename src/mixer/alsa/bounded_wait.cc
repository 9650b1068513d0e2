#include "mixer/alsa/bounded_wait.h"

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "notice/show_error.h"

namespace {

// One watcher thread for the process, started with the first wait. It is
// never destroyed: it may be waiting while the process exits.
class Watcher {
 public:
  static Watcher& Get() {
    static Watcher* watcher = new Watcher;
    return *watcher;
  }

  // Arming and disarming wake the watcher only when it would otherwise
  // sleep past the new deadline: a run arms a bound for every write, and
  // each needless wake-up is a thread switch on a machine that is busy with
  // the sound server as well.
  void Arm(const char* notice, std::chrono::milliseconds bound) {
    std::lock_guard<std::mutex> lock(mutex_);
    notice_ = notice;
    deadline_ = std::chrono::steady_clock::now() + bound;
    if (deadline_ < sleeping_until_) changed_.notify_one();
  }

  void Disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    notice_ = nullptr;
  }

 private:
  using Clock = std::chrono::steady_clock;

  Watcher() {
    std::thread([this] { Watch(); }).detach();
  }

  [[noreturn]] void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (notice_ == nullptr) {
        sleeping_until_ = Clock::time_point::max();
        changed_.wait(lock);
      } else if (Clock::now() >= deadline_) {
        // The waiting thread is stuck inside the sound system and cannot be
        // brought back: tell what failed and end the run here.
        ShowError(notice_);
        _exit(1);
      } else {
        sleeping_until_ = deadline_;
        changed_.wait_until(lock, deadline_);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const char* notice_ = nullptr;
  Clock::time_point deadline_;
  // When the watcher wakes up next by itself.
  Clock::time_point sleeping_until_ = Clock::time_point::max();
};

}  // namespace

BoundedWait::BoundedWait(const char* notice, std::chrono::milliseconds bound) {
  Watcher::Get().Arm(notice, bound);
}

BoundedWait::~BoundedWait() { Watcher::Get().Disarm(); }
