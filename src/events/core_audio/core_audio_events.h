// The Windows source of device events over a Core Audio system made by a
// given factory: COM's for the program, in-process objects for the tests.
#ifndef KELVARON_EVENTS_CORE_AUDIO_CORE_AUDIO_EVENTS_H_
#define KELVARON_EVENTS_CORE_AUDIO_CORE_AUDIO_EVENTS_H_

#include <memory>

#include "events/device_events.h"
#include "mixer/core_audio/core_audio_system.h"

std::unique_ptr<DeviceEvents> CoreAudioDeviceEvents(CoreAudioFactory& factory);

#endif  // KELVARON_EVENTS_CORE_AUDIO_CORE_AUDIO_EVENTS_H_
