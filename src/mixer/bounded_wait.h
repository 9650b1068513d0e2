// A bound on how long one call into the sound system may take.
//
// alsa-lib and its plugins wait for a sound server without a timeout of
// their own, inside calls that cannot be interrupted and left; the sound
// server's own client library waits in a loop of ours. A run must never hang
// on either (a logon script would hang with it), so every such call is made
// inside a BoundedWait. When it has not returned within the bound, the
// program's policy is called with the notice of the operation that was
// waiting. kelvaron's is the default: show the notice and end the process
// with exit status 1, since the waiting thread may never come back. A program
// that runs on (one that watches for devices) installs its own, and code that
// can leave its wait checks `expired()`.
#ifndef KELVARON_MIXER_BOUNDED_WAIT_H_
#define KELVARON_MIXER_BOUNDED_WAIT_H_

#include <chrono>

// How long one operation may wait for the mixer.
constexpr std::chrono::seconds MIXER_WAIT_BOUND{10};

// What happens when a wait's bound runs out. It is called on a thread of
// its own while the waiting thread is still waiting, once per wait.
using WaitExpiredPolicy = void (*)(const char* notice);

// The default policy: shows `notice` and ends the process with status 1.
[[noreturn]] void EndRunOnExpiredWait(const char* notice);

// Installs `policy` for every wait that runs out from now on.
void SetWaitExpiredPolicy(WaitExpiredPolicy policy);

class BoundedWait {
 public:
  using Clock = std::chrono::steady_clock;

  // `notice` (a string that outlives the scope) goes to the policy if the
  // scope is still open after `bound`. Scopes do not nest: an inner one
  // replaces the outer one's notice and bound until it ends.
  explicit BoundedWait(const char* notice,
                       std::chrono::milliseconds bound = MIXER_WAIT_BOUND);
  ~BoundedWait();
  BoundedWait(const BoundedWait&) = delete;
  BoundedWait& operator=(const BoundedWait&) = delete;

  // When the bound runs out.
  Clock::time_point deadline() const { return deadline_; }
  // Whether the bound has run out and the policy has returned: the wait is
  // to be left, as failed.
  bool expired() const;

 private:
  Clock::time_point deadline_;
  unsigned long long wait_;  // this wait's number, as the watcher knows it
};

#endif  // KELVARON_MIXER_BOUNDED_WAIT_H_
