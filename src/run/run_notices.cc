#include <utility>

#include "notice/show_error.h"
#include "run/run_notice.h"

void RunNotices::Notice(const char* text) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_) kept_.emplace_back(text);
  }
  ShowRunNotice(text);
}

void RunNotices::ShowTogether() {
  std::vector<std::string> notices;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (std::exchange(shown_, true)) return;
    notices = std::move(kept_);
  }
  ShowNoticeSummary(notices);
}
