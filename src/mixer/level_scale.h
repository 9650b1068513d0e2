// The level scale every mixer presents to the core: a line's volume runs
// from 0 to MAX_LEVEL (100 %), whatever the device's own range. A mixer
// refuses to write a higher level (a negative one in a settings file
// arrives as one); where the system lets a volume go past 100 % (Linux's
// sound servers), reading one gives a level above MAX_LEVEL, on the same
// scale.
#ifndef KELVARON_MIXER_LEVEL_SCALE_H_
#define KELVARON_MIXER_LEVEL_SCALE_H_

#include <cstdint>

constexpr std::uint32_t MAX_LEVEL = 65535;

#endif  // KELVARON_MIXER_LEVEL_SCALE_H_
