#include <windows.h>

#include <string>

#include "ctl/replace_file.h"

namespace {

std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash + 1);
}

std::string LastError(const std::string& path) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, GetLastError(), 0, text, sizeof text, nullptr);
  std::string message = text;
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' ||
          message.back() == ' ')) {
    message.pop_back();
  }
  return path + ": " + message;
}

}  // namespace

bool ReplaceWholeFile(const std::string& path, const std::string& text,
                      std::string& error) {
  // A file of a name no other has, made in the same folder so that moving
  // it over the old one is one step on one volume.
  char temporary[MAX_PATH] = {};
  if (GetTempFileNameA(Folder(path).c_str(), "kel", 0, temporary) == 0) {
    error = LastError(path);
    return false;
  }
  const HANDLE file =
      CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastError(path);
    DeleteFileA(temporary);
    return false;
  }
  DWORD written = 0;
  const bool whole =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr) &&
      written == text.size() && FlushFileBuffers(file);
  if (!whole) error = LastError(path);
  CloseHandle(file);
  if (whole &&
      MoveFileExA(temporary, path.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  if (whole) error = LastError(path);
  DeleteFileA(temporary);
  return false;
}
