// For the tests: notices are recorded instead of shown. Linking this file
// installs the recorder before main() runs, for ShowError; the loader and the
// walk record theirs when given TestNotices().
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

// Records `text`; the presenter the recorder installs.
void RecordNotice(const char* text);

#endif  // KELVARON_SUPPORT_SHOW_ERROR_RECORDER_H_
