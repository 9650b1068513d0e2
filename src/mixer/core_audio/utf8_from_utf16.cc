/*
 * Converts UTF-16 text, or 32-bit wide text, to UTF-8. Utf8Of walks the units, NextCodePoint
 * decodes one code point per call and joins a high surrogate with the low one after it, and
 * AppendUtf8 writes that point as one to four bytes. A unit that forms no code point becomes
 * U+FFFD.
 */
#include "mixer/core_audio/utf8_from_utf16.h"

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The code point starting at `text[i]`; advances `i` past it.
template <class Unit>
char32_t NextCodePoint(std::basic_string_view<Unit> text, std::size_t& i) {
  const char32_t unit = static_cast<char32_t>(text[i++]);
  // Only 32-bit units can exceed 0x10FFFF.
  if (unit > 0x10FFFF) return REPLACEMENT;  // no code point at all
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 &&
      text[i] <= 0xDFFF) {
    const char32_t low = static_cast<char32_t>(text[i++]);
    // For example, 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  return REPLACEMENT;  // a lone surrogate
}

void AppendUtf8(char32_t c, std::string& out) {
  auto byte = [&out](char32_t b) { out.push_back(static_cast<char>(b)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

template <class Unit>
std::string Utf8Of(std::basic_string_view<Unit> text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();)
    AppendUtf8(NextCodePoint(text, i), out);
  return out;
}

}  // namespace

std::string Utf8FromUtf16(std::u16string_view text) { return Utf8Of(text); }

std::string Utf8FromWide(std::wstring_view text) { return Utf8Of(text); }
