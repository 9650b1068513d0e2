// A GUID from its text, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (without
// braces), at compile time: the identifiers of interfaces that Windows does
// not publish are declared here as they are written everywhere else. Text
// of another shape does not compile.
#ifndef KELVARON_MIXER_CORE_AUDIO_GUID_TEXT_H_
#define KELVARON_MIXER_CORE_AUDIO_GUID_TEXT_H_

#include <guiddef.h>

#include <cstddef>
#include <stdexcept>

namespace guid_text {

constexpr unsigned HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  throw std::invalid_argument("not a hexadecimal digit");
}

// The number written by `digits` hexadecimal digits from `text[at]`.
constexpr unsigned long Hex(const char* text, std::size_t at,
                            std::size_t digits) {
  unsigned long value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    value = value * 16 + HexDigit(text[at + i]);
  }
  return value;
}

}  // namespace guid_text

constexpr GUID GuidFromText(const char (&text)[37]) {
  for (std::size_t dash : {8u, 13u, 18u, 23u}) {
    if (text[dash] != '-') throw std::invalid_argument("not a GUID");
  }
  using guid_text::Hex;
  GUID guid{};
  guid.Data1 = Hex(text, 0, 8);
  guid.Data2 = static_cast<unsigned short>(Hex(text, 9, 4));
  guid.Data3 = static_cast<unsigned short>(Hex(text, 14, 4));
  constexpr std::size_t BYTES[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (std::size_t i = 0; i < 8; ++i) {
    guid.Data4[i] = static_cast<unsigned char>(Hex(text, BYTES[i], 2));
  }
  return guid;
}

#endif  // KELVARON_MIXER_CORE_AUDIO_GUID_TEXT_H_
