// For the tests: ShowError records each text instead of showing it.
#ifndef KELVARON_RUN_SHOW_ERROR_RECORDER_H_
#define KELVARON_RUN_SHOW_ERROR_RECORDER_H_

#include <string>
#include <vector>

using Notices = std::vector<std::string>;

// The texts shown since the last TakeNotices, oldest first; clears them.
Notices TakeNotices();

#endif  // KELVARON_RUN_SHOW_ERROR_RECORDER_H_
