// The loader against files whose reads really fail: a small FUSE file
// system, served from this process, whose files give their first bytes and
// then the error EIO, the way a file on a failing disk or a dropped network
// share does.
#define FUSE_USE_VERSION 31

#include <fuse.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "settings/load_settings.h"
#include "support/show_error_recorder.h"

namespace {

// Each file's bytes before its first failing read.
const std::map<std::string, std::string> kFiles = {
    {"/breaks_after_two_entries.txt",
     "[Playback]\nMaster\n80,M\n[Recording]\nMic\n5,S\nLine\n7"},
    {"/unreadable.txt", ""},
};

const std::string* Find(const char* path) {
  auto found = kFiles.find(path);
  return found == kFiles.end() ? nullptr : &found->second;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (Find(path) == nullptr) return -ENOENT;
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = 4096;  // more than it will ever give
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  if (Find(path) == nullptr) return -ENOENT;
  // Every read() reaches Read below, so the failure comes where it is put.
  fi->direct_io = 1;
  return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset,
         fuse_file_info*) {
  const std::string* bytes = Find(path);
  if (bytes == nullptr) return -ENOENT;
  if (offset < 0 || static_cast<std::size_t>(offset) >= bytes->size()) {
    return -EIO;
  }
  std::size_t count =
      std::min(size, bytes->size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes->data() + offset, count);
  return static_cast<int>(count);
}

class FailingFiles : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kelvaron_fuse_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    mount_point_ = folder;
    static fuse_operations operations = [] {
      fuse_operations ops{};
      ops.getattr = GetAttr;
      ops.open = Open;
      ops.read = Read;
      return ops;
    }();
    char program[] = "kelvaron_tests";
    char* argv[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, argv);
    fuse_ = fuse_new(&args, &operations, sizeof operations, nullptr);
    fuse_opt_free_args(&args);  // fuse_new may have added to them
    ASSERT_NE(fuse_, nullptr);
    if (fuse_mount(fuse_, mount_point_.c_str()) != 0) {
      GTEST_SKIP() << "no FUSE here (needs /dev/fuse and the right to mount)";
    }
    mounted_ = true;
    loop_ = std::thread([this] { fuse_loop(fuse_); });
  }

  void TearDown() override {
    if (mounted_) {
      fuse_exit(fuse_);
      fuse_unmount(fuse_);  // wakes the loop
      loop_.join();
    }
    if (fuse_ != nullptr) fuse_destroy(fuse_);
    if (!mount_point_.empty()) std::filesystem::remove(mount_point_);
  }

  std::string Path(const char* name) const { return mount_point_ + name; }

  std::string mount_point_;
  fuse* fuse_ = nullptr;
  bool mounted_ = false;
  std::thread loop_;
};

TEST_F(FailingFiles, AReadErrorPartWayKeepsTheEntriesBeforeIt) {
  auto table = std::make_unique<SettingsTable>();
  EXPECT_EQ(LoadSettings(Path("/breaks_after_two_entries.txt").c_str(), *table,
                         TestNotices()),
            -1);
  EXPECT_EQ(TakeNotices(), Notices{"file is not correct"});
  // The entries read whole stand; "Line", whose value line the error cut
  // short, is left out.
  EXPECT_EQ(table->sections[0].count, 1);
  EXPECT_STREQ(table->sections[0].entries[0].name, "Master");
  EXPECT_STREQ(table->sections[0].entries[0].level, "80");
  EXPECT_EQ(table->sections[0].entries[0].mode, MODE_MUTE);
  EXPECT_EQ(table->sections[1].count, 1);
  EXPECT_STREQ(table->sections[1].entries[0].name, "Mic");
  EXPECT_EQ(table->sections[1].entries[0].mode, MODE_SELECT);
}

TEST_F(FailingFiles, AFileUnreadableFromItsFirstByteIsNotOpened) {
  auto table = std::make_unique<SettingsTable>();
  EXPECT_EQ(
      LoadSettings(Path("/unreadable.txt").c_str(), *table, TestNotices()), -1);
  EXPECT_EQ(TakeNotices(), Notices{"fopen error"});
  EXPECT_EQ(table->sections[0].count, 0);
}

}  // namespace
