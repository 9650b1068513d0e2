// The watch of the settings file on the running system: a file whose
// folder is not there yet is told once the folder and the file come (a
// user's first save), and, on Linux, through a link whose target is edited.
#include "events/settings_file/settings_file_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "support/test_file_path.h"

namespace {

namespace fs = std::filesystem;

// Counts the times the watch tells a settled change.
class Settled {
 public:
  std::function<void()> Callback() {
    return [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
      changed_.notify_all();
    };
  }
  // Whether the count reaches `count` within 5 s.
  bool Reaches(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5),
                             [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

TEST(SettingsFileWatch, AFileWhoseFolderComesLater) {
  const fs::path root = TestFilePath("later");
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path file = root / "Kelvaron" / "sndvol.txt";
  Settled settled;
  std::string failure;
  const auto watch =
      FollowSettingsFile(file.string(), settled.Callback(), failure);
  ASSERT_NE(watch, nullptr) << failure;
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "[Playback]\n";
  EXPECT_TRUE(settled.Reaches(1));
  fs::remove_all(root);
}

}  // namespace
