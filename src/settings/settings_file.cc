/*
 * SettingsFile gives the loader one byte per Next call. The first call looks for a UTF-16
 * byte-order mark. After that, file bytes go through Checked, which tracks line and column, counts
 * NUL bytes among the first 64, and notes where the text first stops being UTF-8. Otherwise each
 * UTF-16 unit is turned into UTF-8 bytes. NextByte refills a buffer up to MAX_SETTINGS_BYTES and
 * reads one byte past the bound to tell whether the file goes on. A negative result is EOF or
 * kReadError, and NextByte repeats it on every later call.
 */
#include "settings/settings_file.h"

#include <algorithm>
#include <utility>

SettingsFile::SettingsFile(const char* path) { Open(path); }

SettingsFile::~SettingsFile() {
  if (open_) Close();
}

// The first call reads a second byte only when the first could begin a mark. FF FE sets little
// endian and hands out neither byte; FF 41 returns FF now and 41 from ahead_ on the next call.
int SettingsFile::Next() {
  if (!started_) {
    started_ = true;
    const int first = NextByte();
    const int second = first == 0xFF || first == 0xFE ? NextByte() : -1;
    if (first == 0xFF && second == 0xFE) {
      encoding_ = Encoding::kUtf16LittleEndian;
    } else if (first == 0xFE && second == 0xFF) {
      encoding_ = Encoding::kUtf16BigEndian;
    } else {
      // Not a mark: handed out as they came, the first one now.
      if (second != -1) ahead_[ahead_count_++] = second;
      return Checked(first);
    }
  }
  if (ahead_count_ > 0) {
    const int byte = ahead_[0];
    ahead_count_ = 0;
    return Checked(byte);
  }
  // UTF-16 text bypasses Checked, so line, column, NUL counts and UTF-8 faults are kept only for
  // text read byte for byte.
  if (encoding_ == Encoding::kBytes) return Checked(NextByte());
  return NextFromUtf16();
}

// The NUL counts feed looks_like_utf16. Once a fault is noted, line and column stop moving, so the
// first fault's place is kept.
int SettingsFile::Checked(int byte) {
  constexpr int SNIFFED_BYTES = 64;
  if (byte >= 0 && sniffed_ < SNIFFED_BYTES) {
    if (byte == 0) ++(sniffed_ % 2 == 0 ? nul_even_ : nul_odd_);
    ++sniffed_;
  }
  if (not_utf8_.line != 0) return byte;
  const NotUtf8 here{line_, column_, byte};
  if (byte < 0) {
    // The text ends inside a sequence: it is its lead byte that is wrong.
    if (continuations_ > 0) not_utf8_ = sequence_start_;
    return byte;
  }
  // Where the next byte stands. A CR before an LF counts a column that the
  // LF's new line drops.
  if (byte == '\n') {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
  // The range is narrowed only for the first byte after E0, ED, F0 or F4, then reset to 80 to BF.
  // For example, E0 followed by 9F is a fault, since 9F is below A0.
  if (continuations_ > 0) {
    if (byte < next_low_ || byte > next_high_) {
      not_utf8_ = sequence_start_;
      return byte;
    }
    --continuations_;
    next_low_ = 0x80;
    next_high_ = 0xBF;
    return byte;
  }
  if (byte < 0x80) return byte;
  sequence_start_ = here;
  // C0, C1, F5 to FF, and a continuation byte with no lead all fall to the last branch and are
  // faults where they stand.
  if (byte >= 0xC2 && byte <= 0xDF) {
    continuations_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    continuations_ = 2;
    if (byte == 0xE0) next_low_ = 0xA0;   // no overlong form
    if (byte == 0xED) next_high_ = 0x9F;  // no surrogate
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    continuations_ = 3;
    if (byte == 0xF0) next_low_ = 0x90;
    if (byte == 0xF4) next_high_ = 0x8F;  // up to U+10FFFF
  } else {
    not_utf8_ = here;
  }
  return byte;
}

// unit_ahead_ gives back a unit read while looking for a low surrogate. Two bytes make one unit in
// the file's order: 41 00 in little endian gives 0x0041.
int SettingsFile::NextUnit() {
  if (unit_ahead_ >= 0) return std::exchange(unit_ahead_, -1);
  const int first = NextByte();
  if (first < 0) return first;
  const int second = NextByte();
  // A file that ends in half a unit is cut short.
  if (second < 0) return second == EOF ? kReadError : second;
  return encoding_ == Encoding::kUtf16LittleEndian ? first | second << 8
                                                   : first << 8 | second;
}

// utf8_ holds the current character's UTF-8 bytes, which are handed out one per call before the
// next unit is read.
int SettingsFile::NextFromUtf16() {
  if (utf8_pos_ < utf8_end_) return utf8_[utf8_pos_++];
  const int unit = NextUnit();
  if (unit < 0) return unit;
  std::uint32_t code = static_cast<std::uint32_t>(unit);
  if (code >= 0xD800 && code <= 0xDFFF) {
    // A surrogate pair is one character; a surrogate alone is none.
    const int low = code <= 0xDBFF ? NextUnit() : -1;
    if (low >= 0xDC00 && low <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) +
             (static_cast<std::uint32_t>(low) - 0xDC00);
    } else {
      // A lone surrogate becomes U+FFFD. A unit that followed it is kept for the next call; an end
      // or error shows up on the next call, because NextByte repeats it.
      if (low >= 0) unit_ahead_ = low;
      code = 0xFFFD;
    }
  }
  utf8_pos_ = 0;
  // The encoded length follows the code's range. For example, 0xEB gives 0xC0 | 3 and 0x80 | 0x2B,
  // which is C3 AB.
  if (code < 0x80) {
    utf8_[0] = static_cast<unsigned char>(code);
    utf8_end_ = 1;
  } else if (code < 0x800) {
    utf8_[0] = static_cast<unsigned char>(0xC0 | code >> 6);
    utf8_[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    utf8_end_ = 2;
  } else if (code < 0x10000) {
    utf8_[0] = static_cast<unsigned char>(0xE0 | code >> 12);
    utf8_[1] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
    utf8_[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    utf8_end_ = 3;
  } else {
    utf8_[0] = static_cast<unsigned char>(0xF0 | code >> 18);
    utf8_[1] = static_cast<unsigned char>(0x80 | (code >> 12 & 0x3F));
    utf8_[2] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
    utf8_[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    utf8_end_ = 4;
  }
  return utf8_[utf8_pos_++];
}

int SettingsFile::NextByte() {
  if (pos_ < end_) return buffer_[pos_++];
  // A file that is not open gives kReadError.
  if (!open_ || ended_with_ != 0) return open_ ? ended_with_ : kReadError;
  pos_ = 0;
  end_ = 0;
  long long got = 0;
  if (taken_ >= MAX_SETTINGS_BYTES) {
    // One byte more tells a file of exactly the bound from a longer one.
    unsigned char probe = 0;
    got = Read(&probe, 1);
    if (got > 0) {
      past_bound_ = true;
      got = -1;
    }
  } else {
    // The read asks for no more than what is left before the bound, so taken_ never passes
    // MAX_SETTINGS_BYTES.
    got = Read(buffer_, std::min(sizeof buffer_, MAX_SETTINGS_BYTES - taken_));
  }
  // A byte found past the bound is turned into a failure. The file then ends as a read error with
  // past_bound_ set, rather than as EOF.
  if (got <= 0) {
    ended_with_ = got == 0 ? EOF : kReadError;
    return ended_with_;
  }
  end_ = static_cast<std::size_t>(got);
  taken_ += end_;
  return buffer_[pos_++];
}

// Even positions are 0, 2, 4 and so on, so n bytes hold (n + 1) / 2 of them. Little-endian ASCII
// puts a NUL at every odd position and none at even ones: "a\0b\0" gives 2 odd NULs of 2.
SettingsFile::Encoding SettingsFile::looks_like_utf16() const {
  if (sniffed_ < 4) return Encoding::kBytes;
  const int even = (sniffed_ + 1) / 2, odd = sniffed_ / 2;
  if (nul_even_ == 0 && nul_odd_ == odd) return Encoding::kUtf16LittleEndian;
  if (nul_odd_ == 0 && nul_even_ == even) return Encoding::kUtf16BigEndian;
  return Encoding::kBytes;
}
