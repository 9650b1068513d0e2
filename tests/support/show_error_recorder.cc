#include "support/show_error_recorder.h"

#include <utility>

#include "notice/show_error.h"

namespace {

Notices notices;

// Installed at start-up, in the same object file as TakeNotices, so every
// test that looks at notices has them recorded.
const NoticePresenter replaced = SetNoticePresenter(RecordNotice);

class Recorder final : public NoticeReporter {
 public:
  void Notice(const char* text) override { RecordNotice(text); }
};

}  // namespace

NoticeReporter& TestNotices() {
  static Recorder recorder;
  return recorder;
}

void RecordNotice(const char* text) { notices.emplace_back(text); }

Notices TakeNotices() { return std::exchange(notices, {}); }
