#include <windows.h>

#include <string>

#include "notice/notice_log.h"

namespace {

// The event of every notice, its one string the notice's text: the message
// with this identifier in kelvaron.exe's message table
// (dist/windows/kelvaron_events.mc) is "%1".
constexpr DWORD NOTICE_EVENT = 1;

// The registration of the event source, left in place by the Windows
// Installer package while the product is installed.
constexpr const wchar_t* SOURCE_KEY =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Kelvaron";

// The event source, or null where it is not registered: Windows would take
// events from an unknown source all the same, but could not show them.
HANDLE OpenSource() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SOURCE_KEY, 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  RegCloseKey(key);
  return RegisterEventSourceW(nullptr, L"Kelvaron");
}

}  // namespace

void LogNotice(const char* text) {
  // Opened once, on first use, and kept for the rest of the process.
  static const HANDLE source = OpenSource();
  if (source == nullptr) return;
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  const wchar_t* strings[] = {wide.c_str()};
  // A failure to write is not told: the notice itself is shown anyway.
  ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, NOTICE_EVENT, nullptr, 1, 0,
               strings, nullptr);
}
