// kelvaron-watch (Windows): starts `kelvaronctl watch` with the arguments it
// was given, with no console window, waits for it and ends with its exit
// status. A program of the GUI subsystem, so that the Task Scheduler and the
// logon's Run key can start it without a console window showing;
// kelvaronctl, beside it, keeps its own console hidden for as long as it
// runs.
//
// `kelvaron-watch --once` instead applies the settings file in force once,
// for the logon: it asks `kelvaronctl where` which file that is (the user's,
// else the machine's) and runs kelvaron on it, so that the lookup stays
// kelvaronctl's alone. With no file at any place it ends with status 1 and
// runs nothing; otherwise it ends with kelvaron's status.
//
// The programs it starts run in a job object that ends them when the
// launcher ends, however it ends (the Task Scheduler's stop or time limit
// end the launcher alone): otherwise a watch would run on unseen, and the
// next start would add a second one.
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

// Starts `command` of `program` with no console window, in `job` where
// there is one, with `output` for its standard output (null: none), and
// returns its process, or null when it cannot be started.
HANDLE StartHidden(const std::wstring& program, std::wstring command,
                   HANDLE job, HANDLE output) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (output != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
  }
  PROCESS_INFORMATION process{};
  // Started suspended, so that it is in the job before it runs. Where it
  // cannot be put in one (a launcher in a job of its own before Windows 8,
  // which has no nested jobs), it runs without, as before.
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr,
                      output != nullptr, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &process)) {
    return nullptr;
  }
  if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Waits for `process` to end and closes it; its exit status.
DWORD EndOf(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process, &status);
  CloseHandle(process);
  return status;
}

// What `kelvaronctl where` printed, its one line without its line end, in
// `path`; its exit status, 1 when it cannot be run or printed no single
// line.
DWORD SettingsFileInForce(const std::wstring& ctl, HANDLE job,
                          std::wstring& path) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherited, 0)) return 1;
  // Only the end that kelvaronctl writes to is passed on.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE process = StartHidden(ctl, L"\"" + ctl + L"\" where", job, write_end);
  CloseHandle(write_end);
  if (process == nullptr) {
    CloseHandle(read_end);
    return 1;
  }
  // Read to its end, which comes when kelvaronctl ends; no path is longer
  // than what is kept, and what is over it is read and dropped, so that
  // kelvaronctl never waits on a full pipe.
  std::string printed;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    if (printed.size() < 65536) printed.append(buffer, got);
  }
  CloseHandle(read_end);
  const DWORD status = EndOf(process);
  if (status != 0) return status;
  while (!printed.empty() &&
         (printed.back() == '\n' || printed.back() == '\r')) {
    printed.pop_back();
  }
  if (printed.empty() || printed.find_first_of("\r\n") != std::string::npos) {
    return 1;
  }
  // kelvaronctl prints its paths in the ANSI code page, as it reads them.
  const int length = MultiByteToWideChar(
      CP_ACP, 0, printed.data(), static_cast<int>(printed.size()), nullptr, 0);
  if (length <= 0) return 1;
  path.assign(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, printed.data(),
                      static_cast<int>(printed.size()), path.data(), length);
  return 0;
}

// Whether the arguments are `--once` alone, blanks around it aside.
bool Once(const wchar_t* arguments) {
  std::wstring words(arguments);
  const size_t first = words.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return false;
  const size_t last = words.find_last_not_of(L" \t");
  return words.substr(first, last - first + 1) == L"--once";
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
  const std::wstring folder = path.substr(0, path.find_last_of(L"\\/") + 1);
  const std::wstring ctl = folder + L"kelvaronctl.exe";
  const wchar_t* arguments = ArgumentsOf(GetCommandLineW());
  HANDLE job = KillingJob();
  DWORD status = 1;
  if (Once(arguments)) {
    std::wstring file;
    status = SettingsFileInForce(ctl, job, file);
    if (status == 0) {
      // No Windows path holds a quote, so quoting it is enough.
      const std::wstring run = folder + L"kelvaron.exe";
      HANDLE process =
          StartHidden(run, L"\"" + run + L"\" \"" + file + L"\"", job, nullptr);
      status = process != nullptr ? EndOf(process) : 1;
    }
  } else {
    HANDLE process =
        StartHidden(ctl, L"\"" + ctl + L"\" watch" + arguments, job, nullptr);
    status = process != nullptr ? EndOf(process) : 1;
  }
  if (job != nullptr) CloseHandle(job);
  return static_cast<int>(status);
}
