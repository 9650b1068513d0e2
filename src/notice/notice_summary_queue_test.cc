// The queue of summaries against a presenter that hangs until the test lets
// it go, as a notification service that does not answer does.
#include "notice/notice_summary_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Summaries = std::vector<std::vector<std::string>>;

// The presenter's world: it records each summary as it begins to show it,
// then waits until the gate is open.
struct Desktop {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  Summaries shown;
  int showing = 0;
} desktop;

void HangingPresenter(const std::vector<std::string>& notices) {
  std::unique_lock<std::mutex> lock(desktop.mutex);
  desktop.shown.push_back(notices);
  ++desktop.showing;
  desktop.changed.notify_all();
  desktop.changed.wait(lock, [] { return desktop.open; });
  --desktop.showing;
  desktop.changed.notify_all();
}

class NoticeSummaryQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::lock_guard<std::mutex> lock(desktop.mutex);
    desktop.open = false;
    desktop.shown.clear();
  }
  void TearDown() override { Open(); }

  static void Open() {
    std::unique_lock<std::mutex> lock(desktop.mutex);
    desktop.open = true;
    desktop.changed.notify_all();
    // A thread left behind in the presenter is out of it before the next
    // test.
    desktop.changed.wait_for(lock, std::chrono::seconds(5),
                             [] { return desktop.showing == 0; });
  }
  // Until the presenter is showing its first summary.
  static void AwaitShowing() {
    std::unique_lock<std::mutex> lock(desktop.mutex);
    ASSERT_TRUE(desktop.changed.wait_for(lock, std::chrono::seconds(5),
                                         [] { return desktop.showing > 0; }));
  }
  static Summaries Shown() {
    const std::lock_guard<std::mutex> lock(desktop.mutex);
    return desktop.shown;
  }
};

TEST_F(NoticeSummaryQueueTest, AHangingPresenterHoldsUpNothing) {
  NoticeSummaryQueue queue(HangingPresenter, 4);
  const Clock::time_point start = Clock::now();
  queue.Show({"first"});
  AwaitShowing();
  for (int i = 0; i < 20; ++i) queue.Show({"apply " + std::to_string(i)});
  // The summaries that wait are bounded: the oldest are dropped.
  EXPECT_EQ(queue.dropped(), 16u);
  queue.Finish(std::chrono::milliseconds(100));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  // Once let go, the presenter ends the thread: nothing else is shown.
  Open();
  EXPECT_EQ(Shown(), (Summaries{{"first"}}));
}

TEST_F(NoticeSummaryQueueTest, ShowsInOrderOnceEachAndAllBeforeFinishing) {
  NoticeSummaryQueue queue(HangingPresenter, 4);
  queue.Show({});  // nothing to show
  queue.Show({"first"});
  AwaitShowing();
  queue.Show({"fopen error"});
  queue.Show({"fopen error"});  // the same notification again
  queue.Show({"mixerOpen error", "mixerClose error"});
  Open();
  queue.Finish(std::chrono::seconds(5));
  EXPECT_EQ(queue.dropped(), 0u);
  EXPECT_EQ(Shown(), (Summaries{{"first"},
                                {"fopen error"},
                                {"mixerOpen error", "mixerClose error"}}));
  queue.Show({"after"});  // nothing is shown once finished
  EXPECT_EQ(Shown().size(), 3u);
}

}  // namespace
