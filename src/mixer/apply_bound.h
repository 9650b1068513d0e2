// The bound on one apply of watch: however many calls an apply makes to the
// sound system, and however slowly each is answered, the apply ends within
// it. The call it cuts off fails, its caller tells that operation's notice,
// and the program runs on (UnansweredWaits::kFailTheOperation). Each platform
// keeps it its own way: Linux opens one wait around the apply, in which
// every wait for the sound server nests (bounded_wait.h); Windows, whose
// Core Audio calls cannot be left, makes them on a thread of their own
// (windows/bounded_endpoint_system.h).
#ifndef KELVARON_MIXER_APPLY_BOUND_H_
#define KELVARON_MIXER_APPLY_BOUND_H_

#include <chrono>

#include "mixer/bounded_wait.h"

inline constexpr std::chrono::milliseconds APPLY_BOUND = MIXER_WAIT_BOUND;

#endif  // KELVARON_MIXER_APPLY_BOUND_H_
