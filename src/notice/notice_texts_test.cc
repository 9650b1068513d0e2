#include "notice/notice_texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Read(const std::string& relative) {
  std::ifstream file(std::string(KELVARON_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The documents list every notice, in the catalogue's order, and no other.
TEST(NoticeTexts, AreThoseTheDocumentsList) {
  const std::vector<std::string> catalogue(std::begin(NOTICE_TEXTS),
                                           std::end(NOTICE_TEXTS));

  // The table under "## Notices" in the settings file's document: the
  // first cell of each row that names one.
  const std::string guide = Read("docs/settings-file.md");
  const std::size_t start = guide.find("\n## Notices\n");
  ASSERT_NE(start, std::string::npos);
  std::vector<std::string> listed;
  std::istringstream lines(guide.substr(start + 1));
  std::string line;
  std::getline(lines, line);  // the heading itself
  while (std::getline(lines, line) && line.rfind("## ", 0) != 0) {
    if (line.rfind("| ", 0) != 0 || line.rfind("| |", 0) == 0) continue;
    const std::string cell = line.substr(2, line.find(" |", 2) - 2);
    if (!cell.empty() && cell != "Notice") listed.push_back(cell);
  }
  EXPECT_EQ(listed, catalogue);

  // The manual page's DIAGNOSTICS: each notice a tagged paragraph.
  const std::string page = Read("dist/kelvaron.1.in");
  std::vector<std::string> tagged;
  for (std::size_t at = page.find("\n.TP\n"); at != std::string::npos;
       at = page.find("\n.TP\n", at + 1)) {
    const std::size_t begin = at + 5;
    const std::string tag = page.substr(begin, page.find('\n', begin) - begin);
    for (const std::string& text : catalogue) {
      if (tag == text) tagged.push_back(tag);
    }
  }
  EXPECT_EQ(tagged, catalogue);
}

}  // namespace
