#include "settings/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Pieces(const std::string& bytes) {
  MemoryBytes source(bytes.data(), bytes.size());
  TextLines lines(source);
  std::vector<std::string> pieces;
  char line[LINE_BUFFER_SIZE];
  while (lines.Read(line)) pieces.emplace_back(line);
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

}  // namespace
