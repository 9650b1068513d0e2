/*
 * Opens mixer device 0 and queries its lines, and each step stops at the first call that does not
 * return MIXER_OK. Both queries fill a local MixerLine and copy it out only on success, so a
 * refused query leaves the caller's line unchanged.
 */
#include "mixer/device_lines.h"

#include "mixer/mixer_codes.h"

DeviceOpening OpenDeviceZero(MixerApi& mixer, MixerHandle& device,
                             MixerCaps& caps) {
  // With no device, no open is tried, and `device` and `caps` stay as they were.
  if (mixer.GetNumDevs() == 0) return DeviceOpening::kNoDevice;
  if (mixer.Open(0, &device) != MIXER_OK) return DeviceOpening::kNotOpened;
  if (mixer.GetDevCaps(device, &caps) != MIXER_OK) {
    return DeviceOpening::kNotDescribed;
  }
  return DeviceOpening::kReady;
}

bool QueryDestination(MixerApi& mixer, MixerHandle device,
                      std::uint32_t dest_index, MixerLine& line) {
  MixerLine query;
  query.dwDestination = dest_index;
  if (mixer.GetLineInfo(
          device, &query,
          MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) != MIXER_OK) {
    return false;
  }
  line = query;
  return true;
}

bool QuerySource(MixerApi& mixer, MixerHandle device, std::uint32_t dest_index,
                 std::uint32_t source_index, MixerLine& line) {
  MixerLine query;
  query.dwDestination = dest_index;
  query.dwSource = source_index;
  if (mixer.GetLineInfo(device, &query, MIXER_GETLINEINFOF_SOURCE) !=
      MIXER_OK) {
    return false;
  }
  line = query;
  return true;
}
