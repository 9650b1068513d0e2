/*
 * Notices live in one file-scope vector; the static Recorder and RecordNotice append to it, and
 * TakeNotices returns it and leaves it empty.
 */
#include "support/show_error_recorder.h"

#include <utility>

namespace {

Notices notices;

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
