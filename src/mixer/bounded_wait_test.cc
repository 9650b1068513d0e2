// By default the bound on a wait ends the process with the waiting
// operation's notice; scopes that end in time leave no trace, however many
// there are. A program's own policy gets the notice instead, and the wait
// can then be left.
#include "mixer/bounded_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using std::chrono::milliseconds;

class BoundedWaitDeathTest : public testing::Test {
 protected:
  // The watcher is a thread: each death test runs in a fresh process.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(BoundedWaitDeathTest, AWaitPastItsBoundEndsTheRunWithItsNotice) {
  EXPECT_EXIT(
      {
        BoundedWait wait("mixerSetControlDetails eror", milliseconds(100));
        std::this_thread::sleep_for(std::chrono::seconds(30));
      },
      testing::ExitedWithCode(1), "^Kelvaron: mixerSetControlDetails eror\n$");
}

TEST_F(BoundedWaitDeathTest, EachWaitHasABoundOfItsOwn) {
  EXPECT_EXIT(
      {
        // Together these last longer than one bound; each alone does not.
        for (int i = 0; i < 6; ++i) {
          BoundedWait wait("mixerOpen error", milliseconds(300));
          std::this_thread::sleep_for(milliseconds(100));
        }
        BoundedWait wait("mixerClose error", milliseconds(100));
        std::this_thread::sleep_for(std::chrono::seconds(30));
      },
      testing::ExitedWithCode(1), "^Kelvaron: mixerClose error\n$");
}

TEST_F(BoundedWaitDeathTest, AnInnerWaitThatEndsLeavesTheOuterBoundInForce) {
  EXPECT_EXIT(
      {
        BoundedWait apply("mixerOpen error", milliseconds(300));
        { BoundedWait request("mixerSetControlDetails error"); }
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::exit(0);
      },
      testing::ExitedWithCode(1), "^Kelvaron: mixerOpen error\n$");
}

TEST_F(BoundedWaitDeathTest, AnInnerWaitEndsWithinTheOuterBound) {
  // The operation that was waiting is the one told.
  EXPECT_EXIT(
      {
        BoundedWait apply("mixerOpen error", milliseconds(300));
        BoundedWait request("mixerSetControlDetails error");
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::exit(0);
      },
      testing::ExitedWithCode(1), "^Kelvaron: mixerSetControlDetails error\n$");
}

TEST_F(BoundedWaitDeathTest, AProgramsOwnPolicyLetsTheWaitBeLeft) {
  EXPECT_EXIT(
      {
        static const char* seen = nullptr;
        SetWaitUnansweredPolicy([](const char* notice) { seen = notice; });
        BoundedWait wait("mixerOpen error", milliseconds(100));
        const auto give_up =
            std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!wait.expired() && std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(milliseconds(10));
        }
        std::exit(wait.expired() && seen != nullptr &&
                          std::string(seen) == "mixerOpen error"
                      ? 7
                      : 8);
      },
      testing::ExitedWithCode(7), "^$");
}

}  // namespace
