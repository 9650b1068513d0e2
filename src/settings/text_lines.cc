#include "settings/text_lines.h"

namespace {
constexpr int CTRL_Z = 0x1A;
}

int TextLines::NextChar() {
  if (ended_) return EOF;
  int c;
  if (has_pending_) {
    c = pending_;
    has_pending_ = false;
  } else {
    c = source_.Next();
  }
  if (c >= 0) started_ = true;
  if (c == '\r') {
    int after = source_.Next();
    if (after == '\n' || after == ByteSource::kReadError) {
      // A CR before a read error might have been half of a line end.
      c = after;
    } else {
      pending_ = after;
      has_pending_ = true;
    }
  }
  if (c == ByteSource::kReadError) {
    ended_ = true;
    failed_ = true;
    return EOF;
  }
  if (c == EOF || c == CTRL_Z) {
    ended_ = true;
    return EOF;
  }
  return c;
}

bool TextLines::Read(char (&line)[LINE_BUFFER_SIZE]) {
  int length = 0;
  line_number_ = lines_ended_ + 1;
  column_ = line_taken_ + 1;
  while (length < LINE_BUFFER_SIZE - 1) {
    int c = NextChar();
    if (c == EOF) break;
    line[length++] = static_cast<char>(c);
    if (c == '\n') {
      ++lines_ended_;
      break;
    }
  }
  line_taken_ =
      length > 0 && line[length - 1] == '\n' ? 0 : line_taken_ + length;
  // What a read error cut short is not a line of the file: it would be
  // taken for a whole name or level.
  if (failed_) length = 0;
  line[length] = '\0';
  length_ = static_cast<std::size_t>(length);
  return length > 0;
}
