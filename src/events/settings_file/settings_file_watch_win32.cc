// The Windows watch of the settings file: a change notification on the
// file's folder (any file's name, size or time of writing), or on the
// nearest folder above it that exists while it does not, and a thread
// that sleeps in WaitForMultipleObjects until one comes, the file has been
// still long enough, or the watch ends. The notification does not say which
// file changed, so the file's own state (there or not, its size and its
// time of writing) tells whether it was this one.
#include <windows.h>

#include <cstring>
#include <string>

#include "events/settings_file/settings_file_watch.h"

namespace {

struct FileState {
  bool there = false;
  ULONGLONG size = 0;
  FILETIME written{};

  bool operator==(const FileState& other) const {
    return there == other.there && size == other.size &&
           std::memcmp(&written, &other.written, sizeof written) == 0;
  }
};

FileState StateOf(const std::string& path) {
  FileState state;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    state.there = true;
    state.size =
        (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    state.written = data.ftLastWriteTime;
  }
  return state;
}

std::string SystemError(const char* call) {
  return std::string(call) + " failed, error " + std::to_string(GetLastError());
}

class ChangeNotificationWatch : public SettingsFileWatch {
 public:
  ChangeNotificationWatch(HANDLE change, HANDLE stop, std::string path,
                          std::function<void()> settled)
      : change_(change),
        stop_(stop),
        path_(std::move(path)),
        settled_(std::move(settled)),
        last_(StateOf(path_)) {}

  ~ChangeNotificationWatch() override {
    SetEvent(stop_);
    if (thread_ != nullptr) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    FindCloseChangeNotification(change_);
    CloseHandle(stop_);
  }

  ChangeNotificationWatch(const ChangeNotificationWatch&) = delete;
  ChangeNotificationWatch& operator=(const ChangeNotificationWatch&) = delete;

  bool Start() {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    return thread_ != nullptr;
  }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<ChangeNotificationWatch*>(self)->Run();
    return 0;
  }

  void Run() {
    bool changed = false;
    ULONGLONG still_until = 0;
    for (;;) {
      DWORD timeout = INFINITE;
      if (changed) {
        const ULONGLONG now = GetTickCount64();
        timeout =
            now >= still_until ? 0 : static_cast<DWORD>(still_until - now);
      }
      const HANDLE handles[] = {stop_, change_};
      const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, timeout);
      if (woken == WAIT_OBJECT_0 + 1) {
        FindNextChangeNotification(change_);
        const FileState state = StateOf(path_);
        if (!(state == last_)) {
          last_ = state;
          changed = true;
          still_until =
              GetTickCount64() + static_cast<ULONGLONG>(SETTLE_TIME.count());
        }
      } else if (woken != WAIT_TIMEOUT) {
        return;  // stopped, or the wait failed
      }
      if (changed && GetTickCount64() >= still_until) {
        changed = false;
        settled_();
      }
    }
  }

  HANDLE change_;
  HANDLE stop_;
  std::string path_;
  std::function<void()> settled_;
  FileState last_;
  HANDLE thread_ = nullptr;
};

}  // namespace

std::unique_ptr<SettingsFileWatch> FollowSettingsFile(
    const std::string& path, std::function<void()> settled,
    std::string& failure) {
  // The folder: the path up to its last separator, else the current one.
  const std::size_t cut = path.find_last_of("\\/");
  std::string folder = cut == std::string::npos ? "." : path.substr(0, cut);
  if (folder.empty() || folder.back() == ':') folder += "\\";
  // A folder not there yet (a user's, before their first save): the nearest
  // one above it that is, with everything below it, so that the file is
  // seen when it comes. The file's own state tells its changes from the
  // rest.
  BOOL below = FALSE;
  while (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const std::size_t up = folder.find_last_of("\\/", folder.size() - 2);
    if (up == std::string::npos || up == 0) break;
    std::string above = folder.substr(0, up);
    if (above.back() == ':' || above.back() == '\\') above += "\\";
    if (above == folder) break;
    folder = std::move(above);
    below = TRUE;
  }
  const HANDLE change = FindFirstChangeNotificationA(
      folder.c_str(), below,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
          FILE_NOTIFY_CHANGE_LAST_WRITE);
  if (change == INVALID_HANDLE_VALUE) {
    failure = "the folder \"" + folder + "\" cannot be watched: " +
              SystemError("FindFirstChangeNotification");
    return nullptr;
  }
  const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop == nullptr) {
    failure = SystemError("CreateEvent");
    FindCloseChangeNotification(change);
    return nullptr;
  }
  auto watch = std::make_unique<ChangeNotificationWatch>(change, stop, path,
                                                         std::move(settled));
  if (!watch->Start()) {
    failure = SystemError("CreateThread");
    return nullptr;
  }
  return watch;
}
