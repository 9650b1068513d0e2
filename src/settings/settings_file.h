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
  // the file goes on past MAX_SETTINGS_BYTES.
  int Next() override;
  // Reading stopped at MAX_SETTINGS_BYTES with more of the file to come.
  bool past_bound() const override { return past_bound_; }

 private:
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
};

#endif  // KELVARON_SETTINGS_SETTINGS_FILE_H_
