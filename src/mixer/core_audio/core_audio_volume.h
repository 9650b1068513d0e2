// How a level of 0..MAX_LEVEL maps onto an endpoint's master volume scalar,
// 0.0 to 1.0, the position of the slider in Windows' sound settings.
#ifndef KELVARON_MIXER_CORE_AUDIO_CORE_AUDIO_VOLUME_H_
#define KELVARON_MIXER_CORE_AUDIO_CORE_AUDIO_VOLUME_H_

#include <cmath>
#include <cstdint>

#include "mixer/level_scale.h"

// The scalar for `level`; false (and `scalar` untouched) above MAX_LEVEL.
inline bool LevelToScalar(std::uint32_t level, float* scalar) {
  if (level > MAX_LEVEL) return false;
  *scalar = static_cast<float>(level) / static_cast<float>(MAX_LEVEL);
  return true;
}

// The level for `scalar`, rounded to nearest; out-of-range values are held
// to 0.0..1.0.
inline std::uint32_t ScalarToLevel(float scalar) {
  // NaN fails both comparisons and is taken as 0.
  const float held = scalar > 1.0f ? 1.0f : (scalar >= 0.0f ? scalar : 0.0f);
  return static_cast<std::uint32_t>(
      std::lround(static_cast<double>(held) * MAX_LEVEL));
}

#endif  // KELVARON_MIXER_CORE_AUDIO_CORE_AUDIO_VOLUME_H_
