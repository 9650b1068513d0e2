// The Linux watch of the settings file: inotify on each folder on the way to
// the file, from the root down, for the events that name the next step of
// the way, and, where the file is a symbolic link, on each folder on the way
// to its target too. So a folder on the way removed, renamed or made again,
// a link pointed elsewhere, and the file or the link's target written are
// all seen; any of them but a write arms the watches again along the ways
// as they are now. A thread sleeps in poll until an event comes, the file
// has been still long enough, or the watch ends.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "events/settings_file/settings_file_watch.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What changes the file, or what stands at a name on the way to it; and a
// watched folder itself removed or renamed.
constexpr std::uint32_t WAY_EVENTS =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
    IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The events that change no way: the file, or a target, written.
constexpr std::uint32_t WRITES = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB;
// Links followed from the file to what it stands for; a longer chain is a
// loop, which the system refuses to open as well (ELOOP).
constexpr int MAX_LINKS = 40;

// The watches of one arming: an inotify instance, and for each folder
// watched the names in it that lie on a way to the file.
struct Watches {
  int inotify = -1;
  std::map<int, std::set<std::string>> names;
};

// Watches each folder from the root to `path`'s, for the name of the next
// step; then, where `path` is a link, the way to its target.
void WatchWay(Watches& watches, const fs::path& path, int links) {
  fs::path folder = path.root_path();
  for (const fs::path& step : path.relative_path()) {
    const int watch =
        ::inotify_add_watch(watches.inotify, folder.c_str(), WAY_EVENTS);
    // A folder not there: the watch of the one above sees it come.
    if (watch < 0) return;
    watches.names[watch].insert(step.string());
    folder /= step;
  }
  std::error_code error;
  if (links >= MAX_LINKS || !fs::is_symlink(fs::symlink_status(path, error))) {
    return;
  }
  const fs::path target = fs::read_symlink(path, error);
  if (error) return;
  WatchWay(watches, (path.parent_path() / target).lexically_normal(),
           links + 1);
}

// A new arming along the ways to `path` as they are now; its inotify is -1,
// with `failure` telling why, where not even the root can be watched.
Watches Arm(const fs::path& path, std::string& failure) {
  Watches watches;
  watches.inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watches.inotify < 0) {
    failure = std::string("inotify_init1: ") + std::strerror(errno);
    return watches;
  }
  WatchWay(watches, path, 0);
  if (watches.names.empty()) {
    failure.assign("no folder on the way to \"")
        .append(path.string())
        .append("\" can be watched (inotify_add_watch): ");
    failure.append(std::strerror(errno));
    ::close(watches.inotify);
    watches.inotify = -1;
  }
  return watches;
}

class InotifyWatch : public SettingsFileWatch {
 public:
  InotifyWatch(Watches watches, int stop_read, int stop_write, fs::path path,
               std::function<void()> settled)
      : watches_(std::move(watches)),
        stop_read_(stop_read),
        stop_write_(stop_write),
        path_(std::move(path)),
        settled_(std::move(settled)),
        thread_([this] { Run(); }) {}

  ~InotifyWatch() override {
    const char byte = 0;
    while (::write(stop_write_, &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(watches_.inotify);
    ::close(stop_read_);
    ::close(stop_write_);
  }

  InotifyWatch(const InotifyWatch&) = delete;
  InotifyWatch& operator=(const InotifyWatch&) = delete;

 private:
  enum class Seen { kNothing, kWrite, kWayChanged };

  void Run() {
    bool changed = false;
    Clock::time_point still_until;
    for (;;) {
      int timeout = -1;
      if (changed) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            still_until - Clock::now());
        timeout = static_cast<int>(std::max<long long>(left.count(), 0));
      }
      pollfd fds[2] = {{watches_.inotify, POLLIN, 0}, {stop_read_, POLLIN, 0}};
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) return;
      if (fds[1].revents != 0) return;
      if (ready > 0 && fds[0].revents != 0) {
        const Seen seen = TakeEvents();
        if (seen == Seen::kWayChanged) Rearm();
        if (seen != Seen::kNothing) {
          changed = true;
          still_until = Clock::now() +
                        (writer_open_ ? OPEN_WRITER_TIME : SETTLE_TIME);
        }
      }
      if (changed && Clock::now() >= still_until) {
        changed = false;
        settled_();
      }
    }
  }

  // Arms a new instance before the old one goes, so that nothing between
  // the two is missed. One that cannot be made leaves the old one.
  void Rearm() {
    std::string failure;
    Watches watches = Arm(path_, failure);
    if (watches.inotify < 0) return;
    ::close(watches_.inotify);
    watches_ = std::move(watches);
  }

  // Reads the events that are there: what the ones about a way to the file
  // changed. Lost events may have changed anything.
  Seen TakeEvents() {
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = ::read(watches_.inotify, buffer, sizeof buffer);
    if (got <= 0) return Seen::kNothing;
    Seen seen = Seen::kNothing;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        writer_open_ = false;
        return Seen::kWayChanged;
      }
      const auto folder = watches_.names.find(event->wd);
      if (folder == watches_.names.end()) continue;
      // An event of the folder itself (removed, renamed, no longer
      // watched) has no name.
      if (event->len > 0 && folder->second.count(event->name) == 0) continue;
      if (event->len > 0 && (event->mask & ~WRITES) == 0) {
        seen = std::max(seen, Seen::kWrite);
        // A write in place not yet closed: more parts may follow.
        if ((event->mask & IN_MODIFY) != 0) writer_open_ = true;
        if ((event->mask & IN_CLOSE_WRITE) != 0) writer_open_ = false;
      } else {
        seen = Seen::kWayChanged;
        writer_open_ = false;  // a file put in place by a rename is whole
      }
    }
    return seen;
  }

  Watches watches_;
  int stop_read_;
  int stop_write_;
  fs::path path_;
  std::function<void()> settled_;
  bool writer_open_ = false;  // the file was written in place, not closed
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace

std::unique_ptr<SettingsFileWatch> FollowSettingsFile(
    const std::string& path, std::function<void()> settled,
    std::string& failure) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error).lexically_normal();
  if (error) {
    failure = "\"" + path + "\": " + error.message();
    return nullptr;
  }
  Watches watches = Arm(absolute, failure);
  if (watches.inotify < 0) return nullptr;
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) != 0) {
    failure = std::string("pipe2: ") + std::strerror(errno);
    ::close(watches.inotify);
    return nullptr;
  }
  return std::make_unique<InotifyWatch>(std::move(watches), stop[0], stop[1],
                                        absolute, std::move(settled));
}
