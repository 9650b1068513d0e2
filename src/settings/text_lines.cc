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
  if (c == '\r') {
    int after = source_.Next();
    if (after == '\n') {
      c = '\n';
    } else {
      pending_ = after;
      has_pending_ = true;
    }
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
  while (length < LINE_BUFFER_SIZE - 1) {
    int c = NextChar();
    if (c == EOF) break;
    line[length++] = static_cast<char>(c);
    if (c == '\n') {
      ++lines_ended_;
      break;
    }
  }
  line[length] = '\0';
  return length > 0;
}
