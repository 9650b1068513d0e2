#include "notice/show_error.h"

#include <gtest/gtest.h>

#include "support/show_error_recorder.h"

namespace {

TEST(ShowError, GoesToTheInstalledPresenterAndDefaultsToTheStderrLine) {
  // The recorder is installed while the tests run.
  ShowError("fopen error");
  EXPECT_EQ(TakeNotices(), Notices{"fopen error"});

  const NoticePresenter recorder = SetNoticePresenter(PrintNoticeLine);
  EXPECT_EQ(recorder, RecordNotice);
  testing::internal::CaptureStderr();
  ShowError("mixerOpen error");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Kelvaron: mixerOpen error\n");
  EXPECT_EQ(SetNoticePresenter(recorder), PrintNoticeLine);
  EXPECT_EQ(TakeNotices(), Notices{});
}

}  // namespace
