/*
 * Checks TextLines against bytes held in memory and against a source that fails after given bytes.
 * The cases cover CR LF folding, Ctrl-Z, the 127-character pieces and line numbering. They also
 * check that a read error ends the text, is remembered, and drops the piece it cut short.
 */
#include "settings/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/failing_bytes.h"

namespace {

std::vector<std::string> Pieces(TextLines& lines) {
  std::vector<std::string> pieces;
  char line[LINE_BUFFER_SIZE];
  while (lines.Read(line)) pieces.emplace_back(line);
  return pieces;
}

std::vector<std::string> Pieces(const std::string& bytes) {
  MemoryBytes source(bytes.data(), bytes.size());
  TextLines lines(source);
  std::vector<std::string> pieces = Pieces(lines);
  // MemoryBytes never gives kReadError, so failed must stay false.
  EXPECT_FALSE(lines.failed());
  return pieces;
}

struct Case {
  const char* what;
  std::string bytes;
  std::vector<std::string> pieces;
};

TEST(TextLines, ReadsTheWayATextModeStreamDoes) {
  const std::string x127(127, 'x');
  const std::string x126(126, 'x');
  // LINE_BUFFER_SIZE 128 leaves room for 127 characters per piece. x126 + "\n" fills one piece
  // exactly, and x127 + "\n" leaves the LF to come alone. 300 characters split as 127 + 127 + 46.
  const Case cases[] = {
      {"empty", "", {}},
      {"LF lines", "a\nb\n", {"a\n", "b\n"}},
      {"last line without a line end", "a\nb", {"a\n", "b"}},
      {"CR LF is one line end", "a\r\nb\r\n", {"a\n", "b\n"}},
      {"a CR alone stays", "a\rb\n", {"a\rb\n"}},
      {"CR CR LF", "a\r\r\n", {"a\r\n"}},
      {"a CR at the end stays", "a\r", {"a\r"}},
      {"Ctrl-Z ends the text",
       "a\n\x1a"
       "b\n",
       {"a\n"}},
      {"Ctrl-Z inside a line", "ab\x1a\n", {"ab"}},
      {"127 characters fill a piece", x126 + "\n", {x126 + "\n"}},
      {"a longer line comes in pieces", x127 + "\n", {x127, "\n"}},
      {"pieces count after CR LF", x126 + "\r\n", {x126 + "\n"}},
      {"three pieces",
       std::string(300, 'y'),
       {std::string(127, 'y'), std::string(127, 'y'), std::string(46, 'y')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pieces(c.bytes), c.pieces) << c.what;
  }
}

TEST(TextLines, NumbersThePiecesByTheLineTheyBeginOn) {
  const std::string text = "a\r\nb\rc\n" + std::string(130, 'x') + "\nd";
  MemoryBytes source(text.data(), text.size());
  TextLines lines(source);
  char line[LINE_BUFFER_SIZE];
  std::vector<int> numbers;
  while (lines.Read(line)) numbers.push_back(lines.line_number());
  // A CR alone ends no line; the two pieces of the long line share one.
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 3, 4}));
}

TEST(TextLines, AReadErrorIsNotTheEnd) {
  const std::string x127(127, 'x');
  const struct {
    const char* what;
    std::string bytes;  // given before the error
    std::vector<std::string> pieces;
    bool failed;
    bool started;
  } cases[] = {
      {"at the first byte", "", {}, true, false},
      {"after whole lines", "a\nb\n", {"a\n", "b\n"}, true, true},
      {"inside a line: the cut piece is dropped", "a\nbc", {"a\n"}, true, true},
      {"after a CR that may have begun a line end",
       "a\n\r",
       {"a\n"},
       true,
       true},
      {"after a full piece", x127, {x127}, true, true},
      {"never reached after a Ctrl-Z", "a\n\x1a", {"a\n"}, false, true},
  };
  for (const auto& c : cases) {
    FailingBytes source(c.bytes);
    TextLines lines(source);
    // After "a\n\r", the CR is lost because the byte read after it is the error. In "after a full
    // piece", the 127 x's come out whole, since Read stops at 127 characters before asking for
    // more. After a Ctrl-Z, the error is never read.
    EXPECT_EQ(Pieces(lines), c.pieces) << c.what;
    EXPECT_EQ(lines.failed(), c.failed) << c.what;
    EXPECT_EQ(lines.started(), c.started) << c.what;
    // Once ended, the source is not asked again.
    char line[LINE_BUFFER_SIZE];
    // Once the text has ended, Read must give false without asking the source again, which the
    // source's error count confirms.
    EXPECT_FALSE(lines.Read(line)) << c.what;
    EXPECT_LE(source.errors(), 1) << c.what;
  }
}

}  // namespace
