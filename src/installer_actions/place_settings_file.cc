// kelvaron-place-settings (Windows): run by the Windows Installer package as
// one of its actions, never installed. Puts the machine's settings file in
// place:
//
//   kelvaron-place-settings SOURCE DESTINATION
//
// A DESTINATION that exists is left alone: the administrator may have
// changed it since, and an upgrade or a repair must not undo that. Else,
// with a SOURCE, SOURCE is copied to DESTINATION (a local or a UNC path);
// a copy that fails ends with status 1, so that the installation fails and
// says so rather than leave every logon without its file. With SOURCE
// empty, an empty DESTINATION is made: a logon run of an empty file applies
// nothing and shows nothing, where a missing file shows a notice at every
// logon. That one is done as well as it can be: a settings path the
// installation cannot write (a share, for one) is no reason to fail it.
// DESTINATION's folders are made as needed.
#include <windows.h>

#include <string>

namespace {

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Makes each folder on the way to `path`'s own, where missing. Failures
// show in what follows.
void MakeFoldersOf(const std::wstring& path) {
  const std::size_t last = path.find_last_of(L"\\/");
  if (last == std::wstring::npos) return;
  // Past a drive ("C:\") or a share ("\\server\share\").
  std::size_t from = 0;
  if (path.rfind(L"\\\\", 0) == 0) {
    from = path.find_first_of(L"\\/", 2);
    if (from != std::wstring::npos) from = path.find_first_of(L"\\/", from + 1);
    if (from == std::wstring::npos) return;
  }
  for (std::size_t at = path.find_first_of(L"\\/", from + 1);
       at != std::wstring::npos && at <= last;
       at = path.find_first_of(L"\\/", at + 1)) {
    const std::wstring folder = path.substr(0, at);
    if (!folder.empty() && folder.back() != L':') {
      CreateDirectoryW(folder.c_str(), nullptr);
    }
  }
}

int Place(const std::wstring& source, const std::wstring& destination) {
  if (destination.empty()) return 1;
  if (Exists(destination)) return 0;
  // A source that is not there fails before any folder is made.
  if (!source.empty() && !Exists(source)) return 1;
  MakeFoldersOf(destination);
  if (!source.empty()) {
    if (CopyFileW(source.c_str(), destination.c_str(), TRUE)) return 0;
    // Made meanwhile by someone else: theirs is kept.
    return GetLastError() == ERROR_FILE_EXISTS ? 0 : 1;
  }
  const HANDLE file =
      CreateFileW(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  return Place(argv[1], argv[2]);
}
