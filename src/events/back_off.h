// The pause before a sound system is tried again, after a connection that
// failed or went, or an apply it did not answer: 100 ms, doubled after
// each failure up to 2 s, and back to the first after a success.
#ifndef KELVARON_EVENTS_BACK_OFF_H_
#define KELVARON_EVENTS_BACK_OFF_H_

#include <algorithm>
#include <chrono>

class BackOff {
 public:
  static constexpr std::chrono::milliseconds FIRST{100};
  static constexpr std::chrono::milliseconds LONGEST{2000};

  // The pause to wait now; the next one is twice as long, up to LONGEST.
  std::chrono::milliseconds Next() {
    const std::chrono::milliseconds pause = pause_;
    pause_ = std::min(pause_ * 2, LONGEST);
    return pause;
  }
  void Reset() { pause_ = FIRST; }

 private:
  std::chrono::milliseconds pause_ = FIRST;
};

#endif  // KELVARON_EVENTS_BACK_OFF_H_
