// How a level of 0..MAX_LEVEL maps onto a PulseAudio volume, where 65536
// (PA_VOLUME_NORM) is 100 %, the percentage the desktop's slider shows.
#ifndef KELVARON_MIXER_PULSE_PULSE_VOLUME_H_
#define KELVARON_MIXER_PULSE_PULSE_VOLUME_H_

#include <cstdint>

#include "mixer/level_scale.h"

constexpr std::uint32_t PULSE_VOLUME_NORM = 0x10000;

// round(level × 65536 / 65535), for a level of at most MAX_LEVEL. (The
// exact quotient is never half-way.)
constexpr std::uint32_t PulseVolumeOfLevel(std::uint32_t level) {
  return static_cast<std::uint32_t>(
      (std::uint64_t{level} * PULSE_VOLUME_NORM + MAX_LEVEL / 2) / MAX_LEVEL);
}

// round(volume × 65535 / 65536), half up; a volume above 100 % reads
// above MAX_LEVEL, on the same scale, so that what cannot be written back
// is seen as such.
constexpr std::uint32_t LevelOfPulseVolume(std::uint32_t volume) {
  return static_cast<std::uint32_t>(
      (std::uint64_t{volume} * MAX_LEVEL + PULSE_VOLUME_NORM / 2) /
      PULSE_VOLUME_NORM);
}

#endif  // KELVARON_MIXER_PULSE_PULSE_VOLUME_H_
