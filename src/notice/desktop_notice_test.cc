/*
 * Checks where the body is cut off at DESKTOP_NOTICE_LINES, and that ShowNoticeSummary reaches an
 * installed presenter only when there are notices.
 */
#include "notice/desktop_notice.h"

#include <gtest/gtest.h>

#include "notice/show_error.h"

namespace {

TEST(DesktopNoticeBody, ListsTheFirstFewAndHowManyMore) {
  const std::string a = "fopen error", b = "mixerOpen error";
  // Five notices fit whole; six list four and "and 2 more"; forty list four and "and 36 more".
  const struct {
    std::vector<std::string> notices;
    std::string body;
  } cases[] = {
      {{a}, "fopen error"},
      {{a, b, b, b, b},
       "fopen error\nmixerOpen error\nmixerOpen error\nmixerOpen error\n"
       "mixerOpen error"},
      {{a, b, b, b, b, b},
       "fopen error\nmixerOpen error\nmixerOpen error\nmixerOpen error\n"
       "and 2 more"},
      {std::vector<std::string>(40, a),
       "fopen error\nfopen error\nfopen error\nfopen error\nand 36 more"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopNoticeBody(c.notices), c.body) << c.notices.size();
  }
}

std::vector<std::vector<std::string>> summaries;
void RecordSummary(const std::vector<std::string>& notices) {
  summaries.push_back(notices);
}

TEST(ShowNoticeSummary, GoesToTheInstalledPresenterOnlyWithNotices) {
  // No presenter is installed at the start, and setting null returns the recording one; the empty
  // call and the call after removal leave no record.
  EXPECT_EQ(SetNoticeSummaryPresenter(RecordSummary), nullptr);
  ShowNoticeSummary({});
  ShowNoticeSummary({"fopen error", "mixerClose error"});
  EXPECT_EQ(SetNoticeSummaryPresenter(nullptr), RecordSummary);
  ShowNoticeSummary({"fopen error"});
  EXPECT_EQ(summaries, (std::vector<std::vector<std::string>>{
                           {"fopen error", "mixerClose error"}}));
}

}  // namespace
