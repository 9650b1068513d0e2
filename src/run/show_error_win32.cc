#include <windows.h>

#include "run/show_error.h"

void ShowError(const char* text) {
  // No owner window: the box is modal to the program and blocks until OK.
  MessageBoxA(nullptr, text, NOTICE_CAPTION, MB_OK);
}
