#include "mixer/bounded_wait.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "notice/show_error.h"

namespace {

std::atomic<WaitExpiredPolicy> policy{EndRunOnExpiredWait};

// One watcher thread for the process, started with the first wait. It is
// never destroyed: it may be waiting while the process exits.
class Watcher {
 public:
  using Clock = BoundedWait::Clock;

  static Watcher& Get() {
    static Watcher* watcher = new Watcher;
    return *watcher;
  }

  // Arming and disarming wake the watcher only when it would otherwise
  // sleep past the new deadline: a run arms a bound for every write, and
  // each needless wake-up is a thread switch on a machine that is busy with
  // the sound server as well. Returns the wait's number.
  unsigned long long Arm(const char* notice, Clock::time_point deadline) {
    std::lock_guard<std::mutex> lock(mutex_);
    notice_ = notice;
    deadline_ = deadline;
    if (deadline_ < sleeping_until_) changed_.notify_one();
    return ++armed_;
  }

  void Disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    notice_ = nullptr;
  }

  bool Expired(unsigned long long wait) const {
    return expired_.load() == wait;
  }

 private:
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
        // The waiting thread is stuck inside the sound system: the program
        // decides what becomes of it.
        const char* notice = notice_;
        const unsigned long long wait = armed_;
        notice_ = nullptr;
        lock.unlock();
        policy.load()(notice);
        expired_.store(wait);
        lock.lock();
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
  unsigned long long armed_ = 0;
  std::atomic<unsigned long long> expired_{0};
  // When the watcher wakes up next by itself.
  Clock::time_point sleeping_until_ = Clock::time_point::max();
};

}  // namespace

void EndRunOnExpiredWait(const char* notice) {
  ShowError(notice);
  // The waiting thread cannot be brought back, so nothing may run down the
  // process around it.
  std::_Exit(1);
}

void SetWaitExpiredPolicy(WaitExpiredPolicy expired) { policy.store(expired); }

BoundedWait::BoundedWait(const char* notice, std::chrono::milliseconds bound)
    : deadline_(Clock::now() + bound),
      wait_(Watcher::Get().Arm(notice, deadline_)) {}

BoundedWait::~BoundedWait() { Watcher::Get().Disarm(); }

bool BoundedWait::expired() const { return Watcher::Get().Expired(wait_); }
