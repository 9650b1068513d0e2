// Reaching mixer device 0 and its lines through the seam: the steps that the
// walk, the line writer and kelvaronctl's reading of the device share.
#ifndef KELVARON_MIXER_DEVICE_LINES_H_
#define KELVARON_MIXER_DEVICE_LINES_H_

#include <cstdint>

#include "mixer/mixer_api.h"

// How far opening device 0 got.
enum class DeviceOpening {
  kReady,         // open and described: `caps` holds its destinations
  kNoDevice,      // there is no mixer device
  kNotOpened,     // device 0 could not be opened
  kNotDescribed,  // it is open, but its capabilities could not be read
};

// Opens device 0 into `device` and reads its capabilities into `caps`.
DeviceOpening OpenDeviceZero(MixerApi& mixer, MixerHandle& device,
                             MixerCaps& caps);

// Queries destination `dest_index` into `line`; false, with `line` as it
// was, when the device refuses.
bool QueryDestination(MixerApi& mixer, MixerHandle device,
                      std::uint32_t dest_index, MixerLine& line);

// Queries source `source_index` of destination `dest_index` into `line`;
// false, with `line` as it was, when the device refuses.
bool QuerySource(MixerApi& mixer, MixerHandle device, std::uint32_t dest_index,
                 std::uint32_t source_index, MixerLine& line);

#endif  // KELVARON_MIXER_DEVICE_LINES_H_
