// Reads bytes as lines of text the way a C runtime's text-mode stream reads
// them with fgets on Windows, so a settings file loads the same everywhere:
//   - a CR LF pair becomes a single LF; a CR not followed by LF stays;
//   - a Ctrl-Z (0x1A) byte ends the text;
//   - a line comes in pieces of at most LINE_BUFFER_SIZE - 1 characters,
//     counted after CR LF has become LF, its LF (if it has one) included.
// A read error is never taken for the end of the text: it ends the text too,
// but TextLines remembers it, and the piece it cut short is not handed out.
#ifndef KELVARON_SETTINGS_TEXT_LINES_H_
#define KELVARON_SETTINGS_TEXT_LINES_H_

#include <cstddef>
#include <cstdio>

constexpr int LINE_BUFFER_SIZE = 128;

// Where the bytes come from: an open file or a block of memory.
class ByteSource {
 public:
  // What Next gives when the source cannot be read: not the end of its
  // bytes, but a failure to get them.
  static constexpr int kReadError = EOF - 1;

  virtual ~ByteSource() = default;
  // The next byte as 0..255, EOF at the end, or kReadError.
  virtual int Next() = 0;
};

class FileBytes : public ByteSource {
 public:
  explicit FileBytes(std::FILE* file) : file_(file) {}
  int Next() override;

 private:
  std::FILE* file_;
};

class MemoryBytes : public ByteSource {
 public:
  MemoryBytes(const void* data, std::size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  int Next() override { return pos_ < size_ ? data_[pos_++] : EOF; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

class TextLines {
 public:
  explicit TextLines(ByteSource& source) : source_(source) {}

  // Reads the next piece into `line` (NUL-terminated); false at the end of
  // the text, when no character is left, or on a read error.
  bool Read(char (&line)[LINE_BUFFER_SIZE]);

  // The number (from 1) of the line of the text where the piece last read
  // begins; the pieces of a long line share it.
  int line_number() const { return line_number_; }
  // A read error has ended the text.
  bool failed() const { return failed_; }
  // The source has given at least one byte.
  bool started() const { return started_; }

 private:
  // The next character of the text, after CR LF and Ctrl-Z are dealt with.
  int NextChar();

  ByteSource& source_;
  int pending_ = EOF;  // a byte read ahead after a CR
  bool has_pending_ = false;
  bool ended_ = false;
  int lines_ended_ = 0;  // LFs handed out so far
  int line_number_ = 0;
  bool failed_ = false;
  bool started_ = false;
};

#endif  // KELVARON_SETTINGS_TEXT_LINES_H_
