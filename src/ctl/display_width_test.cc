#include "ctl/display_width.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayWidth, ColumnsATerminalTakes) {
  const struct {
    const char* text;
    std::size_t width;
  } cases[] = {
      {"", 0},
      {"Speakers", 8},
      {"Kopfh\xc3\xb6rer (USB)", 15},               // ö: one
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 6},  // 日本語: two each
      {"\xe3\x83\x9e\xe3\x82\xa4\xe3\x82\xaf", 6},  // マイク
      {"\xef\xbc\xa1", 2},                          // full-width A
      {"\xef\xbd\xb1", 1},                          // half-width ｱ
      {"Mic e\xcc\x81", 5},                         // e + combining ´
      {"\xff\xfe", 2},                              // no UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
  }
}

}  // namespace
