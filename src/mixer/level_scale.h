// The level scale every mixer presents to the core: a line's volume runs
// from 0 to MAX_LEVEL, whatever the device's own range. A mixer refuses a
// higher level (a negative one in a settings file arrives as one).
#ifndef KELVARON_MIXER_LEVEL_SCALE_H_
#define KELVARON_MIXER_LEVEL_SCALE_H_

#include <cstdint>

constexpr std::uint32_t MAX_LEVEL = 65535;

#endif  // KELVARON_MIXER_LEVEL_SCALE_H_
