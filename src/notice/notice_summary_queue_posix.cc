#include "notice/notice_summary_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

// Shared by the queue and its thread, which may outlive the queue while a
// presenter that does not return is left behind.
struct NoticeSummaryQueue::State {
  NoticeSummaryPresenter presenter;
  std::size_t capacity;
  std::mutex mutex;
  std::condition_variable changed;  // queued, finishing, or ended
  std::deque<std::vector<std::string>> waiting;
  std::thread thread;
  bool finishing = false;  // Finish was called: nothing more is queued
  bool given_up = false;   // Finish's bound passed: nothing more is shown
  bool ended = false;      // the thread is done
  std::size_t dropped = 0;
};

void NoticeSummaryQueue::ShowWaiting(const std::shared_ptr<State>& state) {
  std::unique_lock<std::mutex> lock(state->mutex);
  for (;;) {
    state->changed.wait(
        lock, [&] { return !state->waiting.empty() || state->finishing; });
    if (state->waiting.empty() || state->given_up) break;
    const std::vector<std::string> notices = std::move(state->waiting.front());
    state->waiting.pop_front();
    lock.unlock();
    state->presenter(notices);
    lock.lock();
  }
  state->ended = true;
  state->changed.notify_all();
}

NoticeSummaryQueue::NoticeSummaryQueue(NoticeSummaryPresenter presenter,
                                       std::size_t capacity)
    : state_(std::make_shared<State>()) {
  state_->presenter = presenter;
  state_->capacity = capacity > 0 ? capacity : 1;
}

NoticeSummaryQueue::~NoticeSummaryQueue() {
  Finish(std::chrono::milliseconds(0));
}

void NoticeSummaryQueue::Show(const std::vector<std::string>& notices) {
  if (notices.empty()) return;
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (state_->finishing) return;
  std::deque<std::vector<std::string>>& waiting = state_->waiting;
  if (!waiting.empty() && waiting.back() == notices) return;
  if (waiting.size() >= state_->capacity) {
    waiting.pop_front();
    ++state_->dropped;
  }
  waiting.push_back(notices);
  // The thread starts with the first summary: a program with nothing to
  // show never has one.
  if (!state_->thread.joinable()) {
    try {
      state_->thread = std::thread(ShowWaiting, state_);
    } catch (const std::system_error&) {
      // No thread to be had: shown here, as a program without the queue
      // would.
      waiting.clear();
      lock.unlock();
      state_->presenter(notices);
      return;
    }
  }
  state_->changed.notify_all();
}

void NoticeSummaryQueue::Finish(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->finishing = true;
  state_->changed.notify_all();
  if (!state_->thread.joinable()) return;
  const bool ended =
      state_->changed.wait_for(lock, bound, [&] { return state_->ended; });
  if (!ended) state_->given_up = true;
  std::thread thread = std::move(state_->thread);
  lock.unlock();
  // A thread still in its presenter keeps the state it shares alive.
  if (ended) {
    thread.join();
  } else {
    thread.detach();
  }
}

std::size_t NoticeSummaryQueue::dropped() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->dropped;
}
