// A build without a source of device events: `kelvaronctl watch` says so.
#include "events/device_events.h"

std::unique_ptr<DeviceEvents> PlatformDeviceEvents() { return nullptr; }
