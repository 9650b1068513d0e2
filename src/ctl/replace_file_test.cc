#include "ctl/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ReplaceFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string folder =
        (fs::path(testing::TempDir()) / "kelvaron-replace-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    folder_ = folder;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string At(const std::string& name) const {
    return (folder_ / name).string();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
  }
  // The names in `folder` that a save writes to before its rename.
  static std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".kelvaron-save-")) names.push_back(name);
    }
    return names;
  }

  fs::path folder_;
};

// Through a symbolic link (a dotfiles folder's), the file it leads to gets
// the text in its own folder and keeps its permissions; the link stays a
// link. A plain file is replaced, a new one made.
TEST_F(ReplaceFileTest, ReplacesTheFileALinkLeadsTo) {
  fs::create_directory(At("dotfiles"));
  Write(At("dotfiles/sndvol.txt"), "old\n");
  chmod(At("dotfiles/sndvol.txt").c_str(), 0600);
  fs::create_symlink("dotfiles/sndvol.txt", At("sndvol.txt"));

  std::string error;
  ASSERT_TRUE(ReplaceWholeFile(At("sndvol.txt"), "new\n", error)) << error;
  EXPECT_TRUE(fs::is_symlink(At("sndvol.txt")));
  EXPECT_EQ(Read(At("dotfiles/sndvol.txt")), "new\n");
  EXPECT_EQ(fs::status(At("dotfiles/sndvol.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(Temporaries(folder_).empty());
  EXPECT_TRUE(Temporaries(At("dotfiles")).empty());

  ASSERT_TRUE(ReplaceWholeFile(At("plain.txt"), "a\n", error)) << error;
  ASSERT_TRUE(ReplaceWholeFile(At("plain.txt"), "b\n", error)) << error;
  EXPECT_EQ(Read(At("plain.txt")), "b\n");
}

// Anything at the path but a regular file, or a link to one, is refused
// with its kind named, and left as it was.
TEST_F(ReplaceFileTest, RefusesWhatIsNoRegularFile) {
  ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
  fs::create_directory(At("folder"));
  fs::create_symlink("missing.txt", At("dangling"));
  fs::create_symlink("fifo", At("to-fifo"));
  fs::create_symlink("/dev/null", At("to-device"));
  const struct {
    const char* name;
    const char* told;
  } cases[] = {
      {"fifo", "it is a FIFO, not a regular file"},
      {"folder", "it is a directory, not a regular file"},
      {"dangling", "it is a symbolic link that leads nowhere"},
      {"to-fifo", "it is a symbolic link to a FIFO"},
      {"to-device", "it is a symbolic link to a character device"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ReplaceWholeFile(At(c.name), "new\n", error)) << c.name;
    EXPECT_NE(error.find(c.told), std::string::npos) << error;
    EXPECT_NE(error.find("nothing was written"), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_fifo(At("fifo")));
  EXPECT_TRUE(fs::is_directory(At("folder")));
  EXPECT_TRUE(fs::is_symlink(At("dangling")));
  EXPECT_FALSE(fs::exists(At("missing.txt")));
  EXPECT_TRUE(fs::is_symlink(At("to-device")));
  EXPECT_TRUE(Temporaries(folder_).empty());
}

// A temporary file left by a save that was killed goes at the next save in
// its folder; one a save is writing now (locked) stays.
TEST_F(ReplaceFileTest, RemovesWhatAKilledSaveLeft) {
  Write(At(".kelvaron-save-AbC123"), "half a fi");
  Write(At(".kelvaron-save-Live00"), "being written");
  const int live = open(At(".kelvaron-save-Live00").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);

  std::string error;
  ASSERT_TRUE(ReplaceWholeFile(At("sndvol.txt"), "new\n", error)) << error;
  EXPECT_EQ(Temporaries(folder_),
            std::vector<std::string>{".kelvaron-save-Live00"});
  close(live);
  ASSERT_TRUE(ReplaceWholeFile(At("sndvol.txt"), "new\n", error)) << error;
  EXPECT_TRUE(Temporaries(folder_).empty());
}

}  // namespace
