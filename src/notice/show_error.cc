#include "notice/show_error.h"

#include <cstdio>

namespace {
constinit NoticePresenter current_presenter = PrintNoticeLine;
}

void ShowError(const char* text) { current_presenter(text); }

NoticePresenter SetNoticePresenter(NoticePresenter presenter) {
  NoticePresenter previous = current_presenter;
  current_presenter = presenter;
  return previous;
}

void PrintNoticeLine(const char* text) {
  std::fprintf(stderr, "%s: %s\n", NOTICE_CAPTION, text);
  std::fflush(stderr);
}
