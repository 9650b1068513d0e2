#include <windows.h>

#include <string>
#include <vector>

#include "mixer/endpoints/twin_numbers_file.h"

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return L"";
  const int length = MultiByteToWideChar(
      CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return L"";
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      wide.data(), length);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return "";
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                         static_cast<int>(wide.size()), nullptr,
                                         0, nullptr, nullptr);
  if (length <= 0) return "";
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// Opens `path` as asked, shared so that the file can be moved over while it
// is open, and keeps it only when it is a file on a disk (not a pipe or a
// device put in its place).
HANDLE OpenDiskFile(const std::string& path, DWORD access, DWORD creation) {
  const HANDLE file =
      CreateFileW(Wide(path).c_str(), access,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace

std::string TwinNumbersFolder() {
  wchar_t value[MAX_PATH] = {};
  const DWORD length =
      GetEnvironmentVariableW(L"LOCALAPPDATA", value, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  return Utf8(value) + "\\Kelvaron";
}

namespace twin_files {

std::string PathIn(const std::string& folder, const char* name) {
  return folder + "\\" + name;
}

bool ReadSmall(const std::string& path, std::size_t limit, std::string* text) {
  const HANDLE file = OpenDiskFile(path, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  text->clear();
  std::vector<char> buffer(4096);
  bool whole = false;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                  nullptr)) {
      break;
    }
    if (got == 0) {
      whole = true;
      break;
    }
    text->append(buffer.data(), got);
    if (text->size() > limit) break;
  }
  CloseHandle(file);
  return whole;
}

bool MakeFolder(const std::string& folder) {
  // Each folder on the way: one that is there (or a drive) fails to be
  // made, which is no matter; only the last one must be there in the end.
  const std::wstring wide = Wide(folder);
  for (std::size_t at = wide.find_first_of(L"\\/", 1); at != std::wstring::npos;
       at = wide.find_first_of(L"\\/", at + 1)) {
    CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(wide.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::intptr_t TakeLock(const std::string& path, int wait_ms) {
  const HANDLE file =
      OpenDiskFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return -1;
  // Tried again every 10 ms, within the bound.
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(wait_ms);
  for (;;) {
    OVERLAPPED at = {};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   1, 0, &at)) {
      return reinterpret_cast<std::intptr_t>(file);
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION || GetTickCount64() >= until) {
      CloseHandle(file);
      return -1;
    }
    Sleep(10);
  }
}

void DropLock(std::intptr_t lock) {
  // Closing the handle lets go of its lock.
  CloseHandle(reinterpret_cast<HANDLE>(lock));
}

bool ReplaceSmall(const std::string& path, const std::string& text) {
  // A name no other program holding the lock could have made: only one
  // holds it at a time, and a file left by one that ended part-way is
  // written over.
  const std::string temporary = path + ".new";
  const HANDLE file = OpenDiskFile(temporary, GENERIC_WRITE, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr) &&
      written == text.size() && FlushFileBuffers(file);
  CloseHandle(file);
  if (whole &&
      MoveFileExW(Wide(temporary).c_str(), Wide(path).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  DeleteFileW(Wide(temporary).c_str());
  return false;
}

}  // namespace twin_files
