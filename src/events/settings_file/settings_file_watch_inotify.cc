// The Linux watch of the settings file: inotify on the file's folder, for
// the events that name the file, and a thread that sleeps in poll until one
// comes, the file has been still long enough, or the watch ends.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "events/settings_file/settings_file_watch.h"

namespace {

using Clock = std::chrono::steady_clock;

// What changes the file, or what stands at its name.
constexpr std::uint32_t FILE_EVENTS = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB |
                                      IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                      IN_MOVED_TO;

class InotifyWatch : public SettingsFileWatch {
 public:
  InotifyWatch(int inotify, int stop_read, int stop_write, std::string name,
               std::function<void()> settled)
      : inotify_(inotify),
        stop_read_(stop_read),
        stop_write_(stop_write),
        name_(std::move(name)),
        settled_(std::move(settled)),
        thread_([this] { Run(); }) {}

  ~InotifyWatch() override {
    const char byte = 0;
    while (::write(stop_write_, &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(inotify_);
    ::close(stop_read_);
    ::close(stop_write_);
  }

  InotifyWatch(const InotifyWatch&) = delete;
  InotifyWatch& operator=(const InotifyWatch&) = delete;

 private:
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
      pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_read_, POLLIN, 0}};
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) return;
      if (fds[1].revents != 0) return;
      if (ready > 0 && fds[0].revents != 0 && TakeEvents()) {
        changed = true;
        still_until = Clock::now() + SETTLE_TIME;
      }
      if (changed && Clock::now() >= still_until) {
        changed = false;
        settled_();
      }
    }
  }

  // Reads the events that are there; true when one of them is about the
  // file, or some were lost.
  bool TakeEvents() {
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
    if (got <= 0) return false;
    bool about_the_file = false;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_Q_OVERFLOW) != 0 ||
          (event->len > 0 && name_ == event->name)) {
        about_the_file = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return about_the_file;
  }

  int inotify_;
  int stop_read_;
  int stop_write_;
  std::string name_;
  std::function<void()> settled_;
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace

std::unique_ptr<SettingsFileWatch> FollowSettingsFile(
    const std::string& path, std::function<void()> settled,
    std::string& failure) {
  const std::filesystem::path file(path);
  std::string folder = file.parent_path().string();
  if (folder.empty()) folder = ".";
  const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify < 0) {
    failure = std::string("inotify_init1: ") + std::strerror(errno);
    return nullptr;
  }
  if (::inotify_add_watch(inotify, folder.c_str(), FILE_EVENTS | IN_ONLYDIR) <
      0) {
    // Appended piece by piece: GCC 12 takes a chain of + on strings for an
    // overlapping copy (GCC bug 105329).
    failure.assign("the folder \"")
        .append(folder)
        .append("\" cannot be watched (inotify_add_watch): ");
    failure.append(std::strerror(errno));
    ::close(inotify);
    return nullptr;
  }
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) != 0) {
    failure = std::string("pipe2: ") + std::strerror(errno);
    ::close(inotify);
    return nullptr;
  }
  return std::make_unique<InotifyWatch>(
      inotify, stop[0], stop[1], file.filename().string(), std::move(settled));
}
