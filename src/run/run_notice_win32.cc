#include <windows.h>

#include "notice/notice_log.h"
#include "notice/show_error.h"
#include "run/run_notice.h"

void ShowRunNotice(const char* text, const std::string& log_text) {
  // In the event log first: the box may wait a long time for its OK.
  LogNotice(log_text.c_str());
  // No owner window: the box is modal to the program and blocks until OK.
  MessageBoxA(nullptr, text, NOTICE_CAPTION, MB_OK);
}

namespace {
SRWLOCK run_notices = SRWLOCK_INIT;
}  // namespace

RunNoticesHold::RunNoticesHold() { AcquireSRWLockExclusive(&run_notices); }
RunNoticesHold::~RunNoticesHold() { ReleaseSRWLockExclusive(&run_notices); }
