#include <windows.h>

#include <string>

#include "ctl/replace_file.h"

namespace {

// Every file being written is named so; while it is written it is open
// without sharing, so no other save can remove it.
constexpr const char* TEMPORARY_PREFIX = ".kelvaron-save-";

std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash + 1);
}

std::string ErrorText(DWORD error) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, text, sizeof text, nullptr);
  std::string message = text;
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' ||
          message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

std::string LastError(const std::string& path) {
  return path + ": " + ErrorText(GetLastError());
}

std::string Refusal(const std::string& path, const std::string& what) {
  return path + ": " + what +
         ", not a regular file; a save writes only to a regular file "
         "(nothing was written)";
}

// The file a save of `path` replaces: `path` itself, or, where it is a
// symbolic link, the file it leads to, so that the link stays and its
// target gets the text. Empty, with `error` telling why, where it is no
// file on a disk (a folder, a device such as NUL or COM1, a pipe, a link
// that leads nowhere), which a save must not replace.
std::string FileToReplace(const std::string& path, std::string& error) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD why = GetLastError();
    if (why == ERROR_FILE_NOT_FOUND) return path;  // a new file
    error = path + ": " + ErrorText(why);
    return {};
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = Refusal(path, "it is a folder");
    return {};
  }
  // Opened to learn what it is, following a link, reading nothing.
  const HANDLE file = CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD why = GetLastError();
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND)) {
      error = Refusal(path, "it is a symbolic link that leads nowhere");
    } else {
      error = path + ": " + ErrorText(why);
    }
    return {};
  }
  std::string target = path;
  bool regular = GetFileType(file) == FILE_TYPE_DISK;
  if (regular && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    char final_path[MAX_PATH * 4] = {};
    const DWORD length = GetFinalPathNameByHandleA(
        file, final_path, sizeof final_path, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof final_path) {
      error = LastError(path);
      CloseHandle(file);
      return {};
    }
    target = final_path;
    const DWORD to = GetFileAttributesA(target.c_str());
    regular =
        to != INVALID_FILE_ATTRIBUTES && (to & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }
  CloseHandle(file);
  if (!regular) {
    error = Refusal(path, "it is a device or a pipe");
    return {};
  }
  return target;
}

// Removes the files an earlier save in `folder` left behind when it was
// ended while writing: a live save's cannot be removed.
void RemoveLeftovers(const std::string& folder) {
  WIN32_FIND_DATAA found;
  const HANDLE search =
      FindFirstFileA((folder + TEMPORARY_PREFIX + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      DeleteFileA((folder + found.cFileName).c_str());
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

bool ReplaceWholeFile(const std::string& path, const std::string& text,
                      std::string& error) {
  const std::string target = FileToReplace(path, error);
  if (target.empty()) return false;
  std::string folder = Folder(target);
  if (folder == ".") folder.clear();
  RemoveLeftovers(folder.empty() ? ".\\" : folder);
  // A file of a name no other has, made in the same folder so that moving
  // it over the old one is one step on one volume. Opened without sharing
  // until it is moved.
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string temporary;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE;
       ++attempt) {
    temporary = folder + TEMPORARY_PREFIX +
                std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount64() + attempt) + ".tmp";
    file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      error = LastError(path);
      return false;
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    error = LastError(path);
    return false;
  }
  DWORD written = 0;
  const bool whole =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr) &&
      written == text.size() && FlushFileBuffers(file);
  if (!whole) error = LastError(path);
  CloseHandle(file);
  // Write-through: the move is on the disk when it returns.
  if (whole &&
      MoveFileExA(temporary.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  if (whole) error = LastError(path);
  DeleteFileA(temporary.c_str());
  return false;
}
