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

// Where the bytes come from: a settings file (settings_file.h) or a block of
// memory.
class ByteSource {
 public:
  // What Next gives when the source cannot be read: not the end of its
  // bytes, but a failure to get them.
  static constexpr int kReadError = EOF - 1;

  virtual ~ByteSource() = default;
  // The next byte as 0..255, EOF at the end, or kReadError.
  virtual int Next() = 0;
  // The kReadError was the source's bound on the bytes it reads, not a
  // failed read.
  virtual bool past_bound() const { return false; }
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
  // The column (from 1) of that line where the piece begins, and the piece's
  // length: a NUL byte in it ends it as a C string, not as a piece.
  int column() const { return column_; }
  std::size_t length() const { return length_; }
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
  int column_ = 1;
  int line_taken_ = 0;  // characters of the current line handed out
  std::size_t length_ = 0;
  bool failed_ = false;
  bool started_ = false;
};

#endif  // KELVARON_SETTINGS_TEXT_LINES_H_
