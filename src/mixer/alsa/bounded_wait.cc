#include "mixer/alsa/bounded_wait.h"

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "run/show_error.h"

namespace {

// One watcher thread for the process, started with the first wait. It is
// never destroyed: it may be waiting while the process exits.
class Watcher {
 public:
  static Watcher& Get() {
    static Watcher* watcher = new Watcher;
    return *watcher;
  }

  void Arm(const char* notice, std::chrono::milliseconds bound) {
    std::lock_guard<std::mutex> lock(mutex_);
    notice_ = notice;
    deadline_ = std::chrono::steady_clock::now() + bound;
    changed_.notify_one();
  }

  void Disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    notice_ = nullptr;
    changed_.notify_one();
  }

 private:
  Watcher() {
    std::thread([this] { Watch(); }).detach();
  }

  [[noreturn]] void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (notice_ == nullptr) {
        changed_.wait(lock);
      } else if (changed_.wait_until(lock, deadline_) ==
                     std::cv_status::timeout &&
                 notice_ != nullptr &&
                 std::chrono::steady_clock::now() >= deadline_) {
        // The waiting thread is stuck inside the sound system and cannot be
        // brought back: tell what failed and end the run here.
        ShowError(notice_);
        _exit(1);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const char* notice_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

BoundedWait::BoundedWait(const char* notice, std::chrono::milliseconds bound) {
  Watcher::Get().Arm(notice, bound);
}

BoundedWait::~BoundedWait() { Watcher::Get().Disarm(); }
