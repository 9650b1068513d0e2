// kelvaron-watch (Windows): starts `kelvaronctl watch` with the arguments it
// was given, with no console window, waits for it and ends with its exit
// status. A program of the GUI subsystem, so that the Task Scheduler can
// start it at each logon without a console window showing; kelvaronctl,
// beside it, keeps its own console hidden for as long as it runs.
#include <windows.h>

#include <string>

namespace {

// What follows the program's own name on its command line, spaces before it
// included, as Windows handed it over.
const wchar_t* ArgumentsOf(const wchar_t* command_line) {
  const wchar_t* p = command_line;
  if (*p == L'"') {
    ++p;
    while (*p != L'\0' && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p != L'\0' && *p != L' ' && *p != L'\t') ++p;
  }
  return p;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) return 1;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return 1;  // no Windows path is longer
    path.resize(path.size() * 2);
  }
  const std::wstring ctl =
      path.substr(0, path.find_last_of(L"\\/") + 1) + L"kelvaronctl.exe";
  std::wstring command =
      L"\"" + ctl + L"\" watch" + ArgumentsOf(GetCommandLineW());

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(ctl.c_str(), command.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
    return 1;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
