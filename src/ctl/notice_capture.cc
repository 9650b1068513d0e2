/*
 * While an instance lives, the static Collect appends each notice to that instance, and the
 * destructor restores the replaced presenter.
 */
#include "ctl/notice_capture.h"

namespace {
NoticeCapture* active = nullptr;
}  // namespace

NoticeCapture::NoticeCapture() : replaced_(SetNoticePresenter(Collect)) {
  active = this;
}

NoticeCapture::~NoticeCapture() {
  SetNoticePresenter(replaced_);
  active = nullptr;
}

void NoticeCapture::Collect(const char* text) {
  if (active != nullptr) active->notices_.emplace_back(text);
}
