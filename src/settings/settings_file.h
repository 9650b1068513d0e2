// A settings file opened for reading: only a regular file, opened without
// waiting (a FIFO with no writer, a device or a socket could otherwise hold
// the run for ever) and read up to MAX_SETTINGS_BYTES, far more than any
// real settings file holds (the table takes 8 sections of 32 entries).
// /dev/zero or a runaway file is cut there instead of being read without
// end. The platform's file calls are in settings_file_posix.cc and
// settings_file_win32.cc.
#ifndef KELVARON_SETTINGS_SETTINGS_FILE_H_
#define KELVARON_SETTINGS_SETTINGS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/text_lines.h"

constexpr std::size_t MAX_SETTINGS_BYTES = std::size_t{1} << 20;

class SettingsFile : public ByteSource {
 public:
  // Opens the file at `path`; is_open() tells whether that succeeded.
  explicit SettingsFile(const char* path);
  ~SettingsFile() override;

  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  bool is_open() const { return open_; }
  // Why the file is not open: the system's own words, or what kind of file
  // it is where it is not a regular file.
  const std::string& why_not() const { return why_not_; }

  // The next byte, EOF at the end; kReadError when a read fails, and when
  // the file goes on past MAX_SETTINGS_BYTES. A file that starts with a
  // UTF-16 byte-order mark (little or big endian) is given as its text in
  // UTF-8, without the mark; any other file byte for byte.
  int Next() override;
  // Reading stopped at MAX_SETTINGS_BYTES with more of the file to come.
  bool past_bound() const override { return past_bound_; }

  enum class Encoding { kBytes, kUtf16LittleEndian, kUtf16BigEndian };
  // Known once the first byte has been asked for.
  Encoding encoding() const { return encoding_; }

  // Where a file read byte for byte is first not UTF-8, among the bytes
  // handed out so far: line and column from 1, as TextLines counts them,
  // and the byte there. `line` is 0 while all is UTF-8.
  struct NotUtf8 {
    int line = 0;
    int column = 0;
    int byte = 0;
  };
  const NotUtf8& not_utf8() const { return not_utf8_; }

  // Whether a file read byte for byte looks like UTF-16 text without a
  // byte-order mark: among its first bytes (at least 4), a NUL in every
  // other place and nowhere else. kUtf16LittleEndian where the NULs come
  // second ("[" NUL "P" NUL ...), kUtf16BigEndian where they come first;
  // kBytes for any other file.
  Encoding looks_like_utf16() const;

 private:
  // The file's next byte, as Next gives it for a file read byte for byte.
  int NextByte();
  // Follows the UTF-8 sequences of a file read byte for byte.
  int Checked(int byte);
  // The next character of a UTF-16 file, as UTF-8 bytes into utf8_.
  int NextFromUtf16();
  // The next UTF-16 code unit, or EOF or kReadError.
  int NextUnit();

  // Platform calls. Read gives the bytes read into `data` (at most `size`),
  // 0 at the end of the file, -1 when the read fails.
  void Open(const char* path);
  long long Read(unsigned char* data, std::size_t size);
  void Close();

  std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
  bool open_ = false;
  std::string why_not_;
  unsigned char buffer_[4096];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t taken_ = 0;  // bytes read from the file so far
  int ended_with_ = 0;     // once reading ended: EOF or kReadError
  bool past_bound_ = false;

  bool started_ = false;  // the byte-order mark has been looked for
  Encoding encoding_ = Encoding::kBytes;
  int ahead_[2] = {0, 0};  // bytes read while looking for the mark
  int ahead_count_ = 0;
  int unit_ahead_ = -1;  // a code unit read after an unpaired surrogate
  unsigned char utf8_[4] = {0, 0, 0, 0};  // a character's UTF-8 bytes
  int utf8_pos_ = 0;
  int utf8_end_ = 0;

  // The first bytes handed out, for looks_like_utf16: how many, and how
  // many of those in even and in odd places were NUL.
  int sniffed_ = 0;
  int nul_even_ = 0;
  int nul_odd_ = 0;

  NotUtf8 not_utf8_;
  int line_ = 1;  // where the next byte handed out stands
  int column_ = 1;
  int continuations_ = 0;  // bytes the sequence under way still needs
  int next_low_ = 0x80;    // the range of the next one
  int next_high_ = 0xBF;
  NotUtf8 sequence_start_;  // where the sequence under way began
};

#endif  // KELVARON_SETTINGS_SETTINGS_FILE_H_
