/*
 * Checks that ShowError prints the stderr line by default and that swapping presenters hands back
 * the previous one.
 */
#include "notice/show_error.h"

#include <gtest/gtest.h>

#include "support/show_error_recorder.h"

namespace {

TEST(ShowError, GoesToTheInstalledPresenterAndDefaultsToTheStderrLine) {
  testing::internal::CaptureStderr();
  ShowError("mixerOpen error");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Kelvaron: mixerOpen error\n");

  EXPECT_EQ(SetNoticePresenter(RecordNotice), PrintNoticeLine);
  // Drops anything recorded earlier.
  TakeNotices();
  ShowError("fopen error");
  EXPECT_EQ(TakeNotices(), Notices{"fopen error"});
  EXPECT_EQ(SetNoticePresenter(PrintNoticeLine), RecordNotice);
}

}  // namespace
