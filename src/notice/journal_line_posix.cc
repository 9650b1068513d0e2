#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "notice/journal_line.h"

namespace {

// A field whose value may hold any byte: its name and a line end, the
// value's length as 64 bits little-endian, the value, a line end.
void AppendField(std::string& datagram, const char* name,
                 const std::string& value) {
  datagram += name;
  datagram += '\n';
  std::uint64_t length = value.size();
  for (int i = 0; i < 8; ++i) {
    datagram += static_cast<char>(length & 0xFF);
    length >>= 8;
  }
  datagram += value;
  datagram += '\n';
}

}  // namespace

bool WriteJournalLineTo(const char* socket_path, const std::string& text) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(socket_path) >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, socket_path);
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  std::string datagram = "PRIORITY=3\nSYSLOG_IDENTIFIER=kelvaron\n";
  AppendField(datagram, "MESSAGE", text);
  // MSG_DONTWAIT: a journal whose queue is full fails the send at once.
  const ssize_t sent =
      sendto(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&address), sizeof address);
  close(fd);
  return sent == static_cast<ssize_t>(datagram.size());
}

void WriteJournalLine(const std::string& text) {
  WriteJournalLineTo(JOURNAL_SOCKET, text);
}
