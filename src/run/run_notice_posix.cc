/*
 * Shows a run notice as a printed line plus a journal line, and RunNoticesHold keeps one
 * process-wide mutex locked for as long as it lives.
 */
#include <mutex>

#include "notice/journal_line.h"
#include "notice/show_error.h"
#include "run/run_notice.h"

void ShowRunNotice(const char* text, const std::string& log_text) {
  PrintNoticeLine(text);
  WriteJournalLine(log_text);
}

namespace {
std::mutex run_notices;
}  // namespace

RunNoticesHold::RunNoticesHold() { run_notices.lock(); }
RunNoticesHold::~RunNoticesHold() { run_notices.unlock(); }
