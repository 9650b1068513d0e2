// For the tests: twins' numbers kept in memory. `can_hold` false is a store
// that nothing can be kept in; `on_hold` runs when it is held, as another
// program that gave numbers just before would have; `writes` counts the
// writes.
#ifndef KELVARON_SUPPORT_KEPT_TWINS_H_
#define KELVARON_SUPPORT_KEPT_TWINS_H_

#include <functional>
#include <vector>

#include "mixer/endpoints/twin_numbers.h"

class KeptTwins : public TwinNumberStore {
 public:
  std::vector<TwinNumber> numbers;
  bool can_hold = true;
  std::function<void()> on_hold;
  int writes = 0;

  std::vector<TwinNumber> Read() override { return numbers; }
  bool Hold() override {
    if (can_hold && on_hold) on_hold();
    return can_hold;
  }
  bool Write(const std::vector<TwinNumber>& kept) override {
    numbers = kept;
    ++writes;
    return true;
  }
  void Release() override {}
};

#endif  // KELVARON_SUPPORT_KEPT_TWINS_H_
