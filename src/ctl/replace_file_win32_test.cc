/*
 * Tests ReplaceWholeFile on Windows inside a new folder under the temp directory. SetUp makes that
 * folder, each test writes through ReplaceWholeFile and checks the result with the Read, Exists
 * and Make helpers, and TearDown deletes what the folder holds and then the folder itself. The
 * second test keeps a temporary file open, with no sharing allowed, to act as a save that is still
 * writing.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ctl/replace_file.h"

namespace {

class ReplaceFileWin32Test : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
    // The process id keeps concurrent test runs apart. The trailing backslash lets file names be
    // appended directly. CreateDirectoryA fails if the folder already exists, so this assert also
    // catches a leftover folder.
    folder_ = std::string(temp) + "kelvaron-replace-" +
              std::to_string(GetCurrentProcessId()) + "\\";
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
  }
  void TearDown() override {
    WIN32_FIND_DATAA found;
    // Only one level is searched, and RemoveDirectoryA only removes an empty folder, which is
    // enough for the empty "sub" made here; failures are ignored.
    const HANDLE search = FindFirstFileA((folder_ + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          RemoveDirectoryA((folder_ + name).c_str());
        } else {
          DeleteFileA((folder_ + name).c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(folder_.c_str());
  }

  std::string Read(const std::string& name) const {
    const HANDLE file =
        CreateFileA((folder_ + name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // "(none)" lets a test compare a missing file like any other content. At most 63 bytes are
    // read, and only the bytes actually read are returned.
    if (file == INVALID_HANDLE_VALUE) return "(none)";
    char text[64] = {};
    DWORD got = 0;
    ReadFile(file, text, sizeof text - 1, &got, nullptr);
    CloseHandle(file);
    return std::string(text, got);
  }
  bool Exists(const std::string& name) const {
    return GetFileAttributesA((folder_ + name).c_str()) !=
           INVALID_FILE_ATTRIBUTES;
  }
  // Share mode 0 makes any other open of the file fail while this handle stays open. The caller
  // must close the handle.
  HANDLE Make(const std::string& name) const {
    return CreateFileA((folder_ + name).c_str(), GENERIC_WRITE, 0, nullptr,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  std::string folder_;
};

// A file is made, then replaced; a folder or a device (NUL) is refused
// with its kind named, and left as it was.
TEST_F(ReplaceFileWin32Test, ReplacesOnlyAFileOnADisk) {
  std::string error;
  // The first call creates the file; the second replaces its content.
  ASSERT_TRUE(ReplaceWholeFile(folder_ + "sndvol.txt", "one\n", error))
      << error;
  ASSERT_TRUE(ReplaceWholeFile(folder_ + "sndvol.txt", "two\n", error))
      << error;
  EXPECT_EQ(Read("sndvol.txt"), "two\n");

  ASSERT_TRUE(CreateDirectoryA((folder_ + "sub").c_str(), nullptr));
  const struct {
    std::string path;
    const char* told;
  } cases[] = {{folder_ + "sub", "it is a folder, not a regular file"},
               {"NUL", "it is a device or a pipe, not a regular file"}};
  for (const auto& c : cases) {
    error.clear();
    EXPECT_FALSE(ReplaceWholeFile(c.path, "new\n", error)) << c.path;
    EXPECT_NE(error.find(c.told), std::string::npos) << error;
  }
  EXPECT_NE(
      GetFileAttributesA((folder_ + "sub").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
      0u);
}

// A temporary file left by a save that was ended goes at the next save in
// its folder; one a save is writing now (open) stays.
TEST_F(ReplaceFileWin32Test, RemovesWhatAnEndedSaveLeft) {
  // Closed at once, so it looks like a temporary file left behind by a save that ended.
  CloseHandle(Make(".kelvaron-save-1-2.tmp"));
  const HANDLE live = Make(".kelvaron-save-9-9.tmp");
  ASSERT_NE(live, INVALID_HANDLE_VALUE);
  std::string error;
  ASSERT_TRUE(ReplaceWholeFile(folder_ + "sndvol.txt", "new\n", error))
      << error;
  EXPECT_FALSE(Exists(".kelvaron-save-1-2.tmp"));
  EXPECT_TRUE(Exists(".kelvaron-save-9-9.tmp"));
  CloseHandle(live);
  // The same file, now closed, is expected to go at this next save.
  ASSERT_TRUE(ReplaceWholeFile(folder_ + "sndvol.txt", "new\n", error))
      << error;
  EXPECT_FALSE(Exists(".kelvaron-save-9-9.tmp"));
  EXPECT_EQ(Read("sndvol.txt"), "new\n");
}

}  // namespace
