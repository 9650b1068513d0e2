#include "notice/show_error.h"
#include "run/run_notice.h"

void ShowRunNotice(const char* text) { PrintNoticeLine(text); }
