/*
 * Writes journal lines to a datagram socket the test binds itself, reads back the exact bytes, and
 * checks that a socket nobody reads refuses a line at once instead of blocking.
 */
#include "notice/journal_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

// A socket of the test's own in place of the journal's.
class JournalLineTest : public testing::Test {
 protected:
  void SetUp() override {
    // A socket file left at this path by an earlier run with the same pid would make bind fail.
    unlink(path.c_str());
    fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address),
        0);
  }
  void TearDown() override {
    close(fd);
    unlink(path.c_str());
  }

  std::string path = "/tmp/kelvaron-journal-" + std::to_string(getpid());
  int fd = -1;
};

TEST_F(JournalLineTest, OneDatagramInTheNativeProtocol) {
  const std::string text = "/home/a b/sndvol.txt, line 2: \"x\"\nnext";
  ASSERT_TRUE(WriteJournalLineTo(path.c_str(), text));
  char got[512];
  const ssize_t size = recv(fd, got, sizeof got, MSG_DONTWAIT);
  ASSERT_GT(size, 0);
  std::string length(8, '\0');
  // The text is under 256 bytes, so only the lowest of the eight little-endian length bytes is
  // nonzero; its newline and quotes travel inside the counted value.
  length[0] = static_cast<char>(text.size());
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(size)),
            "PRIORITY=3\nSYSLOG_IDENTIFIER=kelvaron\nMESSAGE\n" + length +
                text + "\n");
}

// A journal that takes nothing more (stopped, its queue full) costs the
// run nothing: each line is lost at once.
TEST_F(JournalLineTest, AFullJournalNeverHoldsTheRun) {
  const std::string text(2000, 'x');
  const auto start = std::chrono::steady_clock::now();
  int refused = 0;
  // Nothing is read from the socket, so its queue fills; the loop stops at the first refused send,
  // which must come within the time bound.
  for (int i = 0; i < 2000 && refused == 0; ++i) {
    if (!WriteJournalLineTo(path.c_str(), text)) ++refused;
  }
  EXPECT_EQ(refused, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(WriteJournalLineTo("/nonexistent/socket", "x"));
}

}  // namespace
