// Follows the settings file of `kelvaronctl watch`: tells when it has
// changed (written in place, saved by a rename, removed or made again) and
// has then stayed still for SETTLE_TIME, so that a file an editor writes in
// several parts is read once, whole. The file's folder is watched, not the
// file, since a save by rename puts a new file in its place. Each platform
// has its own way (settings_file_watch_inotify.cc,
// settings_file_watch_win32.cc); on Linux the file is also followed through
// a symbolic link (the target's changes, the link pointed elsewhere) and
// through its folder's removal, renaming and return.
#ifndef KELVARON_EVENTS_SETTINGS_FILE_SETTINGS_FILE_WATCH_H_
#define KELVARON_EVENTS_SETTINGS_FILE_SETTINGS_FILE_WATCH_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "events/device_events.h"

constexpr std::chrono::milliseconds SETTLE_TIME{200};
// Where the system tells that a file written in place is still open for
// writing (Linux), the stillness waited for until it is closed: a writer
// that pauses between two parts is not read in between, and one that
// keeps the file open is read once it has been still this long.
constexpr std::chrono::milliseconds OPEN_WRITER_TIME{2000};

// Stops watching when it goes, and calls `settled` no more.
class SettingsFileWatch {
 public:
  virtual ~SettingsFileWatch() = default;
};

// Starts following the file at `path`: `settled` is called, on a thread of
// the watch's own, each time the file has changed and then stayed still for
// SETTLE_TIME. Null, with `failure` telling why, when it cannot be followed
// (on Windows: its folder cannot be watched).
std::unique_ptr<SettingsFileWatch> FollowSettingsFile(
    const std::string& path, std::function<void()> settled,
    std::string& failure);

// The same, posting a kFileChanged event to `events` (which must be started
// and outlive the watch) each time.
inline std::unique_ptr<SettingsFileWatch> FollowSettingsFile(
    const std::string& path, DeviceEvents& events, std::string& failure) {
  return FollowSettingsFile(
      path,
      [&events] {
        DeviceEvent event;
        event.kind = DeviceEvent::Kind::kFileChanged;
        events.Post(std::move(event));
      },
      failure);
}

#endif  // KELVARON_EVENTS_SETTINGS_FILE_SETTINGS_FILE_WATCH_H_
