/*
 * For the tests, ShowError appends each text to a list that TakeNotices returns and empties.
 */
#include "run/show_error_recorder.h"

#include <utility>

#include "run/show_error.h"

namespace {
Notices notices;
}

void ShowError(const char* text) { notices.emplace_back(text); }

Notices TakeNotices() { return std::exchange(notices, {}); }
