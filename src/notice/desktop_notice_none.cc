#include "notice/desktop_notice.h"

// Built without a way to reach the desktop: the notices' own lines (or
// boxes) are all there is.
void ShowDesktopText(const std::string&) {}
