// kelvaron-watch (Windows): starts `kelvaronctl watch` with the arguments it
// was given, with no console window, waits for it and ends with its exit
// status. A program of the GUI subsystem, so that the Task Scheduler can
// start it at each logon without a console window showing; kelvaronctl,
// beside it, keeps its own console hidden for as long as it runs.
//
// kelvaronctl runs in a job object that ends it when the launcher ends,
// however it ends (the Task Scheduler's stop or time limit end the launcher
// alone): otherwise a watch would run on unseen, and the next start would
// add a second one.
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

// A job that ends its processes when its last handle is closed, which the
// system does when the launcher ends; null when none can be made.
HANDLE KillingJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                               sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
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
  // Started suspended, so that it is in the job before it runs. Where it
  // cannot be put in one (a launcher in a job of its own before Windows 8,
  // which has no nested jobs), it runs without, as before.
  HANDLE job = KillingJob();
  if (!CreateProcessW(ctl.c_str(), command.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &process)) {
    if (job != nullptr) CloseHandle(job);
    return 1;
  }
  if (job != nullptr && !AssignProcessToJobObject(job, process.hProcess)) {
    CloseHandle(job);
    job = nullptr;
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  if (job != nullptr) CloseHandle(job);
  return static_cast<int>(status);
}
