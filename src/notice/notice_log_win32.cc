#include <windows.h>

#include <string>
#include <vector>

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

// The user the program runs for, so that an event tells whose logon failed;
// empty when it cannot be read.
std::vector<unsigned char> ProcessUser() {
  std::vector<unsigned char> user;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return user;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size >= sizeof(TOKEN_USER)) {
    user.resize(size);
    if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
      user.clear();
    }
  }
  CloseHandle(token);
  return user;
}

}  // namespace

void LogNotice(const char* text) {
  // Opened once, on first use, and kept for the rest of the process.
  static const HANDLE source = OpenSource();
  if (source == nullptr) return;
  static const std::vector<unsigned char> user = ProcessUser();
  const PSID sid =
      user.empty() ? nullptr
                   : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  const wchar_t* strings[] = {wide.c_str()};
  // A failure to write is not told: the notice itself is shown anyway.
  ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, NOTICE_EVENT, sid, 1, 0, strings,
               nullptr);
}
