/*
 * Keeps the installed notice presenter and summary presenter in atomics, so a notice raised on a
 * backend's waiting thread reads whichever one main() last set. The notice presenter starts as the
 * stderr line and the summary presenter starts as none.
 */
#include "notice/show_error.h"

#include <atomic>
#include <cstdio>

namespace {
// Read on the thread of the bounded waits as well as the program's own.
constinit std::atomic<NoticePresenter> current_presenter{PrintNoticeLine};
constinit std::atomic<NoticeSummaryPresenter> current_summary{nullptr};
}  // namespace

void ShowError(const char* text) { current_presenter.load()(text); }

NoticePresenter SetNoticePresenter(NoticePresenter presenter) {
  return current_presenter.exchange(presenter);
}

void PrintNoticeLine(const char* text) {
  std::fprintf(stderr, "%s: %s\n", NOTICE_CAPTION, text);
  std::fflush(stderr);
}

NoticeSummaryPresenter SetNoticeSummaryPresenter(
    NoticeSummaryPresenter presenter) {
  return current_summary.exchange(presenter);
}

void ShowNoticeSummary(const std::vector<std::string>& notices) {
  const NoticeSummaryPresenter presenter = current_summary.load();
  // An empty list is never handed on, even with a presenter installed.
  if (presenter != nullptr && !notices.empty()) presenter(notices);
}
