#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "ctl/replace_file.h"

namespace {

// Every file being written is named so, and locked while it is written.
constexpr std::string_view TEMPORARY_PREFIX = ".kelvaron-save-";

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The file a save of `path` replaces: `path` itself, or, where it is a
// symbolic link, the regular file it leads to, so that the link stays and
// its target gets the text. Empty, with `error` telling why, where it is
// neither (a folder, a FIFO, a device, a link that leads nowhere), which a
// save must not replace.
std::string FileToReplace(const std::string& path, std::string& error) {
  struct stat at {};
  if (lstat(path.c_str(), &at) != 0) {
    if (errno == ENOENT) return path;  // a new file
    error = path + ": " + std::strerror(errno);
    return {};
  }
  if (S_ISREG(at.st_mode)) return path;
  const auto refuse = [&](const std::string& what) {
    error = path + ": " + what +
            ", not a regular file; a save writes only to a regular file "
            "(nothing was written)";
    return std::string();
  };
  if (!S_ISLNK(at.st_mode))
    return refuse(std::string("it is ") + KindOf(at.st_mode));
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    return refuse("it is a symbolic link that leads nowhere (" +
                  std::string(std::strerror(errno)) + ")");
  }
  std::string target = resolved;
  std::free(resolved);
  struct stat to {};
  if (stat(target.c_str(), &to) != 0) {
    error = path + ": " + std::strerror(errno);
    return {};
  }
  if (!S_ISREG(to.st_mode)) {
    return refuse("it is a symbolic link to " +
                  std::string(KindOf(to.st_mode)) + " (" + target + ")");
  }
  return target;
}

// Removes the files an earlier save in `folder` left behind when it was
// killed while writing: those no live save holds locked.
void RemoveLeftovers(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, TEMPORARY_PREFIX.size()) != TEMPORARY_PREFIX) continue;
    const std::string leftover = folder + "/" + std::string(name);
    const int fd =
        open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    // The lock is free once its save ended; the name still names what was
    // opened when no save renamed it meanwhile.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 &&
        S_ISREG(opened.st_mode) && lstat(leftover.c_str(), &named) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
      unlink(leftover.c_str());
    }
    close(fd);
  }
  closedir(dir);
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

// Makes the rename in `folder` last through a power cut. Where the file
// system cannot sync a folder, the rename stands as the system keeps it.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool ReplaceWholeFile(const std::string& path, const std::string& text,
                      std::string& error) {
  const std::string target = FileToReplace(path, error);
  if (target.empty()) return false;
  const std::string folder = Folder(target);
  RemoveLeftovers(folder);
  // The file it replaces keeps its permissions; a new one gets those the
  // user's umask gives any new file.
  mode_t mode = 0666;
  struct stat old {};
  if (stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  std::string temporary =
      folder + "/" + std::string(TEMPORARY_PREFIX) + "XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  temporary = name.data();
  // Locked till it is closed, so that no other save takes it for one left
  // behind; should this one be killed, the lock goes with it.
  const bool written = flock(fd, LOCK_EX) == 0 && WriteAll(fd, text) &&
                       fchmod(fd, mode) == 0 && fsync(fd) == 0;
  const int write_errno = errno;
  if (!written) {
    error = path + ": " + std::strerror(write_errno);
    unlink(temporary.c_str());
    close(fd);
    return false;
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    close(fd);
    return false;
  }
  // Synced already: what was written is in the file, whatever the close
  // says.
  close(fd);
  SyncFolder(folder);
  return true;
}
