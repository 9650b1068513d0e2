// Collects the notices shown while it lives, instead of showing them; the
// presenter it replaces comes back when it ends. One at a time.
#ifndef KELVARON_CTL_NOTICE_CAPTURE_H_
#define KELVARON_CTL_NOTICE_CAPTURE_H_

#include <string>
#include <vector>

#include "notice/show_error.h"

class NoticeCapture {
 public:
  NoticeCapture();
  ~NoticeCapture();
  NoticeCapture(const NoticeCapture&) = delete;
  NoticeCapture& operator=(const NoticeCapture&) = delete;

  // Oldest first.
  const std::vector<std::string>& notices() const { return notices_; }

 private:
  static void Collect(const char* text);

  std::vector<std::string> notices_;
  NoticePresenter replaced_;
};

#endif  // KELVARON_CTL_NOTICE_CAPTURE_H_
