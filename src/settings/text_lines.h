// Reads bytes as lines of text the way a C runtime's text-mode stream reads
// them with fgets on Windows, so a settings file loads the same everywhere:
//   - a CR LF pair becomes a single LF; a CR not followed by LF stays;
//   - a Ctrl-Z (0x1A) byte ends the text;
//   - a line comes in pieces of at most LINE_BUFFER_SIZE - 1 characters,
//     counted after CR LF has become LF, its LF (if it has one) included.
#ifndef KELVARON_SETTINGS_TEXT_LINES_H_
#define KELVARON_SETTINGS_TEXT_LINES_H_

#include <cstddef>
#include <cstdio>

constexpr int LINE_BUFFER_SIZE = 128;

// Where the bytes come from: an open file or a block of memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte as 0..255, or EOF at the end.
  virtual int Next() = 0;
};

class FileBytes : public ByteSource {
 public:
  explicit FileBytes(std::FILE* file) : file_(file) {}
  int Next() override { return std::getc(file_); }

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
  // the text, when no character is left.
  bool Read(char (&line)[LINE_BUFFER_SIZE]);

  // The number (from 1) of the line of the text where the piece last read
  // begins; the pieces of a long line share it.
  int line_number() const { return line_number_; }

 private:
  // The next character of the text, after CR LF and Ctrl-Z are dealt with.
  int NextChar();

  ByteSource& source_;
  int pending_ = EOF;  // a byte read ahead after a CR
  bool has_pending_ = false;
  bool ended_ = false;
  int lines_ended_ = 0;  // LFs handed out so far
  int line_number_ = 0;
};

#endif  // KELVARON_SETTINGS_TEXT_LINES_H_
