// The settings file's watch on Linux, where the system tells when a file
// written in place is closed: a writer that pauses between two parts longer
// than the usual stillness is still read once, whole, when it closes the
// file; one that keeps the file open is read once it has been still for
// OPEN_WRITER_TIME.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "events/settings_file/settings_file_watch.h"
#include "support/test_file_path.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Waits up to `bound` for `count` to reach `want`.
bool Reaches(const std::atomic<int>& count, int want, milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (count < want) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

TEST(SettingsFileWatchInotify, AWriterThatPausesIsReadOnceItCloses) {
  const fs::path root = TestFilePath("open-writer");
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path file = root / "sndvol.txt";
  std::ofstream(file) << "[Playback]\n";
  std::atomic<int> settled{0};
  std::string failure;
  const auto watch =
      FollowSettingsFile(file.string(), [&] { ++settled; }, failure);
  ASSERT_NE(watch, nullptr) << failure;

  {
    std::ofstream writer(file);
    writer << "[Playback]\nSpeak" << std::flush;
    std::this_thread::sleep_for(SETTLE_TIME * 3);
    EXPECT_EQ(settled, 0) << "read between the parts";
    writer << "ers\n30000\n" << std::flush;
  }
  EXPECT_TRUE(Reaches(settled, 1, milliseconds(5000)));
  std::this_thread::sleep_for(SETTLE_TIME * 2);
  EXPECT_EQ(settled, 1);

  // Kept open: read once it has been still long enough.
  std::ofstream kept(file, std::ios::app);
  kept << "Headset\n20000\n" << std::flush;
  EXPECT_TRUE(Reaches(settled, 2, OPEN_WRITER_TIME + milliseconds(5000)));
  kept.close();
  fs::remove_all(root);
}

}  // namespace
