// The numbers given to twins (twin_numbers.h), kept in a small text file of
// the user's state, "twin-numbers" in kelvaron's folder of it: on Linux
// $XDG_STATE_HOME/kelvaron (by default ~/.local/state/kelvaron), on Windows
// %LOCALAPPDATA%\Kelvaron.
//
// The file is replaced whole (a new file moved over it), so a reader never
// sees half of one. A program that gives numbers holds a lock on the file
// "twin-numbers.lock" beside it (flock on Linux, LockFileEx on Windows; the
// system lets go of it when the program ends, whatever way) while it reads,
// gives and writes; it waits for it at most LOCK_WAIT_MS, and then gives
// its numbers without keeping them. A file that cannot be read, or whose
// first line is not the header, keeps nothing: the numbers are given
// afresh, and kept in its place when one of them is new. Where the folder
// cannot be made or written (a read-only home), nothing is kept and the
// numbers are given as if none were.
#ifndef KELVARON_MIXER_ENDPOINTS_TWIN_NUMBERS_FILE_H_
#define KELVARON_MIXER_ENDPOINTS_TWIN_NUMBERS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mixer/endpoints/twin_numbers.h"

// The file's text: a comment, the header, then one number a line,
// "DIRECTION<TAB>NUMBER<TAB>OWNER<TAB>NAME", DIRECTION "playback" or
// "recording", a backslash, tab, line feed or carriage return in OWNER and
// NAME written as "\\", "\t", "\n", "\r".
std::string TwinNumbersText(const std::vector<TwinNumber>& numbers);

// The numbers of `text`. A line that is not one of them is passed over, and
// so is one that gives its owner a second number of its name, or its
// number a second owner; a text whose first line that is not a comment is
// not the header has none.
std::vector<TwinNumber> ParseTwinNumbers(const std::string& text);

class TwinNumbersFile : public TwinNumberStore {
 public:
  static constexpr int LOCK_WAIT_MS = 2000;
  // A file larger than this is no file of ours.
  static constexpr std::size_t MAX_BYTES = 1 << 20;

  // The file in `folder`, which is made when a number is first kept; with
  // an empty folder nothing is kept.
  explicit TwinNumbersFile(std::string folder);
  ~TwinNumbersFile() override;
  TwinNumbersFile(const TwinNumbersFile&) = delete;
  TwinNumbersFile& operator=(const TwinNumbersFile&) = delete;

  std::vector<TwinNumber> Read() override;
  bool Hold() override;
  bool Write(const std::vector<TwinNumber>& numbers) override;
  void Release() override;

  // The file's path ("" when nothing is kept).
  std::string Path() const;

 private:
  std::string folder_;
  std::intptr_t lock_ = -1;  // the lock file's descriptor or handle, held
};

// The user's folder of state for kelvaron, "" where there is none.
std::string TwinNumbersFolder();

// Each platform's part (twin_numbers_file_posix.cc, _win32.cc), on UTF-8
// paths.
namespace twin_files {

// The path of `name` in `folder`.
std::string PathIn(const std::string& folder, const char* name);
// The whole of the regular file at `path`, when it is one of at most
// `limit` bytes that can be read; false otherwise.
bool ReadSmall(const std::string& path, std::size_t limit, std::string* text);
// Makes `folder`, and the folders it is in, for the user alone; true when
// it is there.
bool MakeFolder(const std::string& folder);
// Takes the lock on the file at `path` (made when missing), waiting at most
// `wait_ms`: its descriptor or handle, -1 when it cannot be taken.
std::intptr_t TakeLock(const std::string& path, int wait_ms);
void DropLock(std::intptr_t lock);
// Replaces the file at `path` with `text`: a new file in the same folder,
// written and flushed, then moved over it.
bool ReplaceSmall(const std::string& path, const std::string& text);

}  // namespace twin_files

#endif  // KELVARON_MIXER_ENDPOINTS_TWIN_NUMBERS_FILE_H_
