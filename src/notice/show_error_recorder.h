// For the tests: notices are recorded instead of shown. Linking this file
// installs the recorder before main() runs.
#ifndef KELVARON_NOTICE_SHOW_ERROR_RECORDER_H_
#define KELVARON_NOTICE_SHOW_ERROR_RECORDER_H_

#include <string>
#include <vector>

using Notices = std::vector<std::string>;

// The texts shown since the last TakeNotices, oldest first; clears them.
Notices TakeNotices();

// Records `text`; the presenter the recorder installs.
void RecordNotice(const char* text);

#endif  // KELVARON_NOTICE_SHOW_ERROR_RECORDER_H_
