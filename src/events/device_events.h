// What `kelvaronctl watch` waits for: sound devices that arrive while it
// runs, and the sound system coming back after it went away. Each platform
// has one source of these events; the build picks its file.
#ifndef KELVARON_EVENTS_DEVICE_EVENTS_H_
#define KELVARON_EVENTS_DEVICE_EVENTS_H_

#include <memory>
#include <string>

#include "mixer/endpoints/endpoint_model.h"

struct DeviceEvent {
  enum class Kind {
    kArrived,     // a device was added, or became active
    kSystemBack,  // the sound system is reachable again after a loss
    kStop,        // the user asked the program to end (SIGINT, SIGTERM)
  };
  Kind kind = Kind::kStop;
  // For kArrived: the device's direction, and its line name as the endpoint
  // mixer names it (endpoint_model.h).
  Flow flow = Flow::kPlayback;
  std::string name;
};

class DeviceEvents {
 public:
  virtual ~DeviceEvents() = default;
  // Blocks, without polling, until the next event. Events caused by the
  // program's own writes (a volume, a mute, a default) are never reported.
  virtual DeviceEvent Next() = 0;
};

// The platform's source of events, listening from now on; null where this
// build has none.
std::unique_ptr<DeviceEvents> PlatformDeviceEvents();

#endif  // KELVARON_EVENTS_DEVICE_EVENTS_H_
