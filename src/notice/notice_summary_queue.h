// The summaries of a program that runs on (kelvaronctl watch) shown on a
// thread of their own, so that showing one (a desktop notification service
// that is slow, or does not answer at all) never holds up the program's
// next apply. Show queues a summary and returns at once; the thread shows
// them in order, each through the presenter given. At most `capacity` wait
// to be shown: beyond that the oldest waiting is dropped, the later ones
// telling the state since; a summary equal to the last one waiting is the
// same notification again, and is not queued twice. On Windows, where a
// summary reaches no desktop service, it is handed to the presenter at once
// (notice_summary_queue_posix.cc, notice_summary_queue_win32.cc).
#ifndef KELVARON_NOTICE_NOTICE_SUMMARY_QUEUE_H_
#define KELVARON_NOTICE_NOTICE_SUMMARY_QUEUE_H_

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "notice/show_error.h"

// How many summaries may wait for the desktop by default.
constexpr std::size_t NOTICE_SUMMARY_QUEUE = 4;

class NoticeSummaryQueue {
 public:
  explicit NoticeSummaryQueue(NoticeSummaryPresenter presenter,
                              std::size_t capacity = NOTICE_SUMMARY_QUEUE);
  // Finishes without waiting for a presenter still showing one.
  ~NoticeSummaryQueue();
  NoticeSummaryQueue(const NoticeSummaryQueue&) = delete;
  NoticeSummaryQueue& operator=(const NoticeSummaryQueue&) = delete;

  // Queues `notices` (nothing when there are none) and returns at once.
  void Show(const std::vector<std::string>& notices);

  // Shows what waits for up to `bound`, and ends the thread: returns once
  // it has ended, or once `bound` has passed with the presenter still
  // showing one; that one is then left to the thread, which ends after
  // it, and nothing else is shown. Nothing is queued after.
  void Finish(std::chrono::milliseconds bound);

  // How many summaries were dropped unshown so far.
  std::size_t dropped() const;

 private:
  struct State;
  // The thread: shows what waits, in order, until finished.
  static void ShowWaiting(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

#endif  // KELVARON_NOTICE_NOTICE_SUMMARY_QUEUE_H_
