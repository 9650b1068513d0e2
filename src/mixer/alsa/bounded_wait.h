// A bound on how long one call into the sound system may take.
//
// alsa-lib and its plugins wait for a sound server without a timeout of
// their own, inside calls that cannot be interrupted and left. A run must
// never hang on them (a logon script would hang with it), so every such call
// is made inside a BoundedWait: when it has not returned within the bound,
// the notice of the operation that was waiting is shown and the process ends
// with exit status 1.
#ifndef KELVARON_MIXER_ALSA_BOUNDED_WAIT_H_
#define KELVARON_MIXER_ALSA_BOUNDED_WAIT_H_

#include <chrono>

// How long one operation may wait for the mixer.
constexpr std::chrono::seconds MIXER_WAIT_BOUND{10};

class BoundedWait {
 public:
  // `notice` (a string that outlives the scope) is shown if the scope is
  // still open after `bound`. Scopes do not nest: an inner one replaces the
  // outer one's notice and bound until it ends.
  explicit BoundedWait(const char* notice,
                       std::chrono::milliseconds bound = MIXER_WAIT_BOUND);
  ~BoundedWait();
  BoundedWait(const BoundedWait&) = delete;
  BoundedWait& operator=(const BoundedWait&) = delete;
};

#endif  // KELVARON_MIXER_ALSA_BOUNDED_WAIT_H_
