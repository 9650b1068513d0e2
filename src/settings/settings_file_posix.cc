#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "settings/settings_file.h"

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory, not a regular file";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(mode)) return "it is a character device, not a regular file";
  if (S_ISBLK(mode)) return "it is a block device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

}  // namespace

void SettingsFile::Open(const char* path) {
  // O_NONBLOCK: opening a FIFO that no one writes to would wait for a
  // writer. The kind is checked on what was opened, so a file swapped
  // meanwhile is judged by what is read.
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    why_not_ = std::strerror(errno);
    return;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    why_not_ = std::strerror(errno);
    ::close(fd);
    return;
  }
  if (!S_ISREG(status.st_mode)) {
    why_not_ = KindOf(status.st_mode);
    ::close(fd);
    return;
  }
  handle_ = fd;
  open_ = true;
}

long long SettingsFile::Read(unsigned char* data, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), data, size);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

void SettingsFile::Close() { ::close(static_cast<int>(handle_)); }
