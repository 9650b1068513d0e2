#include "notice/notice_log.h"

// stderr and stdout reach the journal when systemd starts the program.
void LogNotice(const char*) {}
