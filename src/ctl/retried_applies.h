// The applies of `kelvaronctl watch` that the sound system left
// unanswered (a server frozen, or refusing connections at its limit), each
// tried again after a pause that doubles as for a lost connection
// (back_off.h), until it is answered.
#ifndef KELVARON_CTL_RETRIED_APPLIES_H_
#define KELVARON_CTL_RETRIED_APPLIES_H_

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "events/back_off.h"
#include "mixer/endpoints/endpoint_model.h"

class RetriedApplies {
 public:
  using Clock = std::chrono::steady_clock;

  // One apply to try again: an arrival's, or the whole file's.
  struct Retry {
    std::optional<EndpointLine> arrival;  // none: the whole file
    std::string why;                      // for the whole file: its line
    BackOff back_off;
    Clock::time_point due;
  };

  bool empty() const { return retries_.empty(); }

  // Plans the first try again of an apply that went unanswered.
  void Add(std::optional<EndpointLine> arrival, std::string why) {
    Retry retry;
    retry.arrival = std::move(arrival);
    retry.why = std::move(why);
    Again(std::move(retry));
  }

  // Plans another try of `retry`, after a longer pause.
  void Again(Retry retry) {
    retry.due = Clock::now() + retry.back_off.Next();
    retries_.push_back(std::move(retry));
  }

  // When the earliest is due.
  Clock::time_point Due() const {
    Clock::time_point due = Clock::time_point::max();
    for (const Retry& retry : retries_) due = std::min(due, retry.due);
    return due;
  }

  // Takes out those that are due, in the order they were planned.
  std::vector<Retry> TakeDue() {
    const Clock::time_point now = Clock::now();
    std::vector<Retry> due;
    std::vector<Retry> later;
    for (Retry& retry : retries_) {
      (retry.due <= now ? due : later).push_back(std::move(retry));
    }
    retries_ = std::move(later);
    return due;
  }

  // Takes out the first of those that are due, in the order they were
  // planned; none when none is.
  std::optional<Retry> TakeFirstDue() {
    const Clock::time_point now = Clock::now();
    for (auto it = retries_.begin(); it != retries_.end(); ++it) {
      if (it->due <= now) {
        Retry retry = std::move(*it);
        retries_.erase(it);
        return retry;
      }
    }
    return std::nullopt;
  }

  // The whole file is applied anew: no earlier one is to be tried again.
  void DropWhole() {
    std::erase_if(retries_, [](const Retry& r) { return !r.arrival; });
  }

  // The system is back and answers now: the arrivals are tried at once,
  // and the whole file, applied anew, is no longer to be tried.
  void SystemBack() {
    DropWhole();
    for (Retry& retry : retries_) retry.due = Clock::now();
  }

 private:
  std::vector<Retry> retries_;
};

#endif  // KELVARON_CTL_RETRIED_APPLIES_H_
