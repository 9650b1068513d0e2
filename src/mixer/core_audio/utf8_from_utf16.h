// Windows names its endpoints in UTF-16; the endpoint model takes UTF-8.
#ifndef KELVARON_MIXER_CORE_AUDIO_UTF8_FROM_UTF16_H_
#define KELVARON_MIXER_CORE_AUDIO_UTF8_FROM_UTF16_H_

#include <string>
#include <string_view>

// `text` in UTF-8. A unit that is not part of a valid UTF-16 sequence (a
// lone surrogate) becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// A wide string in UTF-8: UTF-16 as on Windows, where wchar_t has 16 bits;
// where it has 32 (the tests' fakes on Linux), each unit is a code point.
std::string Utf8FromWide(std::wstring_view text);

#endif  // KELVARON_MIXER_CORE_AUDIO_UTF8_FROM_UTF16_H_
