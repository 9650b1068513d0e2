#include "notice/notice_summary_queue.h"

// On Windows a summary reaches no desktop service (the notices' boxes and
// the event log are written as each notice is told), so nothing here can
// hold up an apply: a summary is handed to the presenter at once, and
// there is never anything waiting.
struct NoticeSummaryQueue::State {
  NoticeSummaryPresenter presenter;
  bool finished = false;
};

NoticeSummaryQueue::NoticeSummaryQueue(NoticeSummaryPresenter presenter,
                                       std::size_t)
    : state_(std::make_shared<State>()) {
  state_->presenter = presenter;
}

NoticeSummaryQueue::~NoticeSummaryQueue() = default;

void NoticeSummaryQueue::Show(const std::vector<std::string>& notices) {
  if (notices.empty() || state_->finished) return;
  if (state_->presenter != nullptr) state_->presenter(notices);
}

void NoticeSummaryQueue::Finish(std::chrono::milliseconds) {
  state_->finished = true;
}

std::size_t NoticeSummaryQueue::dropped() const { return 0; }

void NoticeSummaryQueue::ShowWaiting(const std::shared_ptr<State>&) {}
