#include "mixer/bounded_wait.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "notice/show_error.h"

namespace {

std::atomic<WaitUnansweredPolicy> policy{EndRunOnUnansweredWait};
// Set from a signal handler: it must need no lock.
std::atomic<bool> cut_short{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

// One thread for the process, started with the first wait, that watches the
// deadlines of the waits open. It is never destroyed: it may be waiting while
// the process exits. The waits open form a stack, innermost on top; an inner
// wait's deadline is never later than an outer one's, so the earliest
// deadline not yet reached is that of the innermost wait not yet reached.
class WaitWatcher {
 public:
  using Clock = BoundedWait::Clock;

  static WaitWatcher& Get() {
    static WaitWatcher* watcher = new WaitWatcher;
    return *watcher;
  }

  // Arming and disarming wake the watcher only when it would otherwise
  // sleep past the new deadline: a run arms a bound for every write, and
  // each needless wake-up is a thread switch on a machine that is busy with
  // the sound server as well.
  void Arm(BoundedWait& wait) {
    std::lock_guard<std::mutex> lock(mutex_);
    wait.outer_ = innermost_;
    if (innermost_ != nullptr) {
      wait.deadline_ = std::min(wait.deadline_, innermost_->deadline_);
      // A wait opened inside one that has run out has run out with it.
      wait.reached_in_ = innermost_->reached_in_;
      wait.expired_.store(innermost_->expired_.load());
    }
    innermost_ = &wait;
    if (wait.deadline_ < sleeping_until_) changed_.notify_all();
  }

  void Disarm(BoundedWait& wait) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Waits end in the reverse order of their opening; one that ends out of
    // order takes the waits opened after it off the stack with it.
    for (BoundedWait* w = innermost_; w != nullptr; w = w->outer_) {
      if (w == &wait) {
        innermost_ = wait.outer_;
        break;
      }
    }
  }

  void AwaitExpiry(const BoundedWait& wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    expiry_.wait(lock, [&] { return wait.expired_.load(); });
  }

 private:
  WaitWatcher() {
    std::thread([this] { Watch(); }).detach();
  }

  // The innermost wait whose deadline has not been reached; its deadline is
  // the earliest of those not reached.
  BoundedWait* Next() const {
    for (BoundedWait* w = innermost_; w != nullptr; w = w->outer_) {
      if (w->reached_in_ == 0) return w;
    }
    return nullptr;
  }

  [[noreturn]] void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      BoundedWait* next = Next();
      if (next == nullptr) {
        sleeping_until_ = Clock::time_point::max();
        changed_.wait(lock);
        continue;
      }
      const Clock::time_point now = Clock::now();
      if (now < next->deadline_) {
        // A copy: the wait may end, and go, while the watcher sleeps.
        const Clock::time_point deadline = next->deadline_;
        sleeping_until_ = deadline;
        changed_.wait_until(lock, deadline);
        continue;
      }
      Expire(lock, now);
    }
  }

  // Every wait whose deadline has come is reached; the policy is told the
  // innermost notice among them (a scope with no notice of its own is not
  // told), and they are expired once it returns. The waiting thread is stuck
  // inside the sound system: the program decides what becomes of it.
  void Expire(std::unique_lock<std::mutex>& lock, Clock::time_point now) {
    const char* notice = nullptr;
    const unsigned long long round = ++rounds_;
    for (BoundedWait* w = innermost_; w != nullptr; w = w->outer_) {
      if (w->reached_in_ != 0 || w->deadline_ > now) continue;
      w->reached_in_ = round;
      if (notice == nullptr) notice = w->notice_;
    }
    if (notice != nullptr) {
      lock.unlock();
      policy.load()(notice);
      lock.lock();
    }
    // Only the waits still open: one that ended meanwhile is gone. Those
    // opened meanwhile inside a reached one were reached with it.
    for (BoundedWait* w = innermost_; w != nullptr; w = w->outer_) {
      if (w->reached_in_ == round) w->expired_.store(true);
    }
    expiry_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable expiry_;
  BoundedWait* innermost_ = nullptr;
  unsigned long long rounds_ = 0;  // deadlines reached so far
  // When the watcher wakes up next by itself.
  Clock::time_point sleeping_until_ = Clock::time_point::max();
};

void EndRunOnUnansweredWait(const char* notice) {
  ShowError(notice);
  // The waiting thread cannot be brought back, so nothing may run down the
  // process around it.
  std::_Exit(1);
}

void SetWaitUnansweredPolicy(WaitUnansweredPolicy expired) {
  policy.store(expired);
}

BoundedWait::BoundedWait(const char* notice, std::chrono::milliseconds bound)
    : notice_(notice), deadline_(Clock::now() + bound) {
  WaitWatcher::Get().Arm(*this);
}

BoundedWait::~BoundedWait() { WaitWatcher::Get().Disarm(*this); }

void BoundedWait::AwaitExpiry() const { WaitWatcher::Get().AwaitExpiry(*this); }

bool BoundedWait::expired() const {
  return expired_.load() || cut_short.load();
}

void CutShortEveryWait() { cut_short.store(true); }

bool WaitsCutShort() { return cut_short.load(); }
