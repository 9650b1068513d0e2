/*
 * Shows each notice at once and also keeps its explained text, until ShowTogether hands the kept
 * texts, a single time, to a summary. After that, Keep stops collecting. The kept list and the
 * shown flag are touched only under RunNoticesHold.
 */
#include <utility>

#include "notice/show_error.h"
#include "run/plain_notices.h"
#include "run/run_notice.h"

void RunNotices::Notice(const char* text) { Keep(text, plain_.Explain(text)); }

void RunNotices::Unanswered(const char* text) {
  Keep(text, plain_.ExplainUnanswered(text));
}

void RunNotices::Keep(const char* text, const std::string& explained) {
  {
    const RunNoticesHold hold;
    if (!shown_) kept_.push_back(explained);
  }
  // This runs outside the hold, so a display that blocks until acknowledged does not keep other
  // threads from keeping their notices.
  ShowRunNotice(text, plain_.LogText(explained));
}

void RunNotices::ShowTogether() {
  std::vector<std::string> notices;
  {
    const RunNoticesHold hold;
    // Only the first call shows a summary; any later call returns with nothing, even if notices
    // came in between.
    if (std::exchange(shown_, true)) return;
    notices = std::move(kept_);
  }
  ShowNoticeSummary(notices);
}
