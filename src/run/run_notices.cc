#include <atomic>
#include <utility>

#include "notice/show_error.h"
#include "run/plain_notices.h"
#include "run/run_notice.h"

namespace {

class Hold {
 public:
  explicit Hold(std::atomic_flag& busy) : busy_(busy) {
    while (busy_.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Hold() { busy_.clear(std::memory_order_release); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  std::atomic_flag& busy_;
};

}  // namespace

void RunNotices::Notice(const char* text) { Keep(text, plain_.Explain(text)); }

void RunNotices::Unanswered(const char* text) {
  Keep(text, plain_.ExplainUnanswered(text));
}

void RunNotices::Keep(const char* text, const std::string& explained) {
  {
    const Hold hold(busy_);
    if (!shown_) kept_.push_back(explained);
  }
  ShowRunNotice(text, plain_.LogText(explained));
}

void RunNotices::ShowTogether() {
  std::vector<std::string> notices;
  {
    const Hold hold(busy_);
    if (std::exchange(shown_, true)) return;
    notices = std::move(kept_);
  }
  ShowNoticeSummary(notices);
}
