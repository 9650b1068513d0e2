// For the tests: notices are recorded instead of shown. The loader and the
// walk record theirs when given TestNotices(); a test of ShowError installs
// RecordNotice as the presenter itself.
#ifndef KELVARON_SUPPORT_SHOW_ERROR_RECORDER_H_
#define KELVARON_SUPPORT_SHOW_ERROR_RECORDER_H_

#include <string>
#include <vector>

#include "notice/notice_reporter.h"

using Notices = std::vector<std::string>;

// The texts shown since the last TakeNotices, oldest first; clears them.
Notices TakeNotices();

// A reporter that records what it is given, for TakeNotices.
NoticeReporter& TestNotices();

// Records `text`; a presenter for ShowError.
void RecordNotice(const char* text);

#endif  // KELVARON_SUPPORT_SHOW_ERROR_RECORDER_H_
