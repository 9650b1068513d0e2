// Windows names its endpoints in UTF-16; the endpoint model takes UTF-8.
#ifndef KELVARON_MIXER_CORE_AUDIO_UTF8_FROM_UTF16_H_
#define KELVARON_MIXER_CORE_AUDIO_UTF8_FROM_UTF16_H_

#include <string>

// `text` in UTF-8. A unit that is not part of a valid UTF-16 sequence (a
// lone surrogate) becomes U+FFFD.
std::string Utf8FromUtf16(const std::u16string& text);

#endif  // KELVARON_MIXER_CORE_AUDIO_UTF8_FROM_UTF16_H_
