#include <windows.h>

#include <string>

#include "settings/settings_file.h"

namespace {

// The system's message for `error`, without its line end.
std::string SystemMessage(DWORD error) {
  char text[256] = "";
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' ||
          message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  if (message.empty()) message = "error " + std::to_string(error);
  return message;
}

}  // namespace

void SettingsFile::Open(const char* path) {
  // A directory cannot be opened as a file; say what it is.
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why_not_ = "it is a directory, not a regular file";
    return;
  }
  // Shared for writing and deleting: an editor may save the file while it
  // is read. Opening a pipe or a device does not wait; its kind is checked
  // on what was opened.
  const HANDLE file =
      CreateFileA(path, GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why_not_ = SystemMessage(GetLastError());
    return;
  }
  const DWORD type = GetFileType(file);
  if (type != FILE_TYPE_DISK) {
    why_not_ = type == FILE_TYPE_PIPE   ? "it is a pipe, not a regular file"
               : type == FILE_TYPE_CHAR ? "it is a device, not a regular file"
                                        : "it is not a regular file";
    CloseHandle(file);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  open_ = true;
}

long long SettingsFile::Read(unsigned char* data, std::size_t size) {
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), data,
                static_cast<DWORD>(size), &got, nullptr)) {
    return -1;
  }
  return got;
}

void SettingsFile::Close() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }
