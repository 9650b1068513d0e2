#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "mixer/endpoints/twin_numbers_file.h"

namespace {

// An absolute path from the environment, "" when unset or relative (the
// XDG base directory rules have relative ones ignored).
std::string AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : "";
}

bool WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Opens `path` without waiting (a FIFO put in its place would hold an open
// for reading) and keeps it only when it is a regular file.
int OpenRegular(const std::string& path, int flags, mode_t mode = 0) {
  const int fd =
      open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string TwinNumbersFolder() {
  std::string state = AbsoluteFromEnvironment("XDG_STATE_HOME");
  if (state.empty()) {
    const std::string home = AbsoluteFromEnvironment("HOME");
    if (home.empty()) return "";
    state = home + "/.local/state";
  }
  return state + "/kelvaron";
}

namespace twin_files {

std::string PathIn(const std::string& folder, const char* name) {
  return folder + "/" + name;
}

bool ReadSmall(const std::string& path, std::size_t limit, std::string* text) {
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return false;
  text->clear();
  std::vector<char> buffer(4096);
  bool whole = false;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) {
      whole = true;
      break;
    }
    text->append(buffer.data(), static_cast<std::size_t>(n));
    if (text->size() > limit) break;
  }
  close(fd);
  return whole;
}

bool MakeFolder(const std::string& folder) {
  // Each folder on the way, for the user alone, as the XDG base directory
  // rules ask of those it makes.
  for (std::size_t slash = folder.find('/', 1);;
       slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::intptr_t TakeLock(const std::string& path, int wait_ms) {
  const int fd = OpenRegular(path, O_RDWR | O_CREAT, 0600);
  if (fd < 0) return -1;
  // flock has no time-out: it is tried again every 10 ms, within the bound.
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) ||
        std::chrono::steady_clock::now() >= until) {
      close(fd);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fd;
}

void DropLock(std::intptr_t lock) {
  // Closing the descriptor lets go of its lock.
  close(static_cast<int>(lock));
}

bool ReplaceSmall(const std::string& path, const std::string& text) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = path.substr(0, slash);
  std::string temporary = path.substr(0, slash + 1) + ".twin-numbers-XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  temporary = name.data();
  const bool written = WriteAll(fd, text) && fsync(fd) == 0;
  if (close(fd) != 0 || !written ||
      rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  // The rename itself on the disk.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace twin_files
