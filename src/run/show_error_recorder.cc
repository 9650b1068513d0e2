#include "run/show_error_recorder.h"

#include <utility>

#include "run/show_error.h"

namespace {
std::vector<std::string> notices;
}

void ShowError(const char* text) { notices.emplace_back(text); }

std::vector<std::string> TakeNotices() { return std::exchange(notices, {}); }
