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
//
// Waits nest: a wait opened inside another ends no later than the outer one's
// bound, and the outer bound stays in force after the inner wait has ended.
// So a scope around many calls bounds them all together, whatever each one's
// own bound.
#ifndef KELVARON_MIXER_BOUNDED_WAIT_H_
#define KELVARON_MIXER_BOUNDED_WAIT_H_

#include <atomic>
#include <chrono>

// How long one operation may wait for the mixer.
constexpr std::chrono::seconds MIXER_WAIT_BOUND{10};

// What happens when a wait's bound runs out. It is called on a thread of
// its own while the waiting thread is still waiting.
using WaitUnansweredPolicy = void (*)(const char* notice);

// The default policy: shows `notice` and ends the process with status 1.
[[noreturn]] void EndRunOnUnansweredWait(const char* notice);

// Installs `policy` for every wait that runs out from now on. Each program's
// main() chooses it.
void SetWaitUnansweredPolicy(WaitUnansweredPolicy policy);

// Leaves every wait, open now or opened later, at once as if its bound had
// run out, without telling the policy: the program is ending (watch asked
// to stop by a signal), and the call it waits for is not to hold it up.
// Safe in a signal handler; a waiting loop that sleeps in the system call
// the signal interrupts sees it at once. WaitsCutShort tells whether it has
// been called.
void CutShortEveryWait();
bool WaitsCutShort();

class BoundedWait {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens a wait inside the waits already open (the program opens them on
  // one thread). `notice` (a
  // string that outlives the scope) names the operation that waits; null for
  // a scope that only bounds the waits inside it. When the bound (or an
  // outer one) runs out, the policy is called once with the notice of the
  // innermost wait that has one, and every wait whose bound has run out is
  // expired. Waits must end in the reverse order of their opening.
  explicit BoundedWait(const char* notice,
                       std::chrono::milliseconds bound = MIXER_WAIT_BOUND);
  ~BoundedWait();
  BoundedWait(const BoundedWait&) = delete;
  BoundedWait& operator=(const BoundedWait&) = delete;

  // When this wait runs out: its own bound, or an outer wait's if earlier.
  Clock::time_point deadline() const { return deadline_; }
  // Whether the bound has run out and the policy has returned, or every
  // wait has been cut short: the wait is to be left, as failed.
  bool expired() const;
  // Blocks, without using the processor, until the wait has expired; for a
  // waiting loop that has reached the deadline before the policy has run.
  // Returns at once if the wait has expired already.
  void AwaitExpiry() const;

 private:
  friend class WaitWatcher;

  const char* notice_;
  Clock::time_point deadline_;
  BoundedWait* outer_ = nullptr;  // the wait this one was opened in
  // Which of the watcher's rounds reached its deadline; 0 while none has.
  unsigned long long reached_in_ = 0;
  std::atomic<bool> expired_{false};
};

#endif  // KELVARON_MIXER_BOUNDED_WAIT_H_
