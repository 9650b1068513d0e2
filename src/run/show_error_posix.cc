/*
 * Tells a failure as one captioned line on stderr, flushed at once.
 */
#include <cstdio>

#include "run/show_error.h"

void ShowError(const char* text) {
  std::fprintf(stderr, "%s: %s\n", NOTICE_CAPTION, text);
  std::fflush(stderr);
}
