// What `kelvaronctl watch` waits for: sound devices that arrive and programs
// that start to play while it runs, the sound system coming back after it
// went away, and what other threads post (the settings file's changes). Each
// platform has one source of these events; the build picks its file.
#ifndef KELVARON_EVENTS_DEVICE_EVENTS_H_
#define KELVARON_EVENTS_DEVICE_EVENTS_H_

#include <chrono>
#include <memory>
#include <string>

#include "mixer/endpoints/endpoint_model.h"

struct DeviceEvent {
  enum class Kind {
    kArrived,     // an endpoint was added or became active, or a program
                  // started to play (a stream of it began)
    kSystemBack,  // the sound system is reachable again after a loss, or
                  // for the first time when it was not when the source
                  // started
    kSystemGone,  // the sound system went away; kSystemBack follows once
                  // it answers again
    kIdle,        // NextBefore: nothing came before the time asked for
    kStop,        // the user asked the program to end (SIGINT, SIGTERM)
    kFailed,      // the source itself failed: no more events will come
    // The settings file changed and has been still since (posted by its
    // watch, settings_file_watch.h).
    kFileChanged,
  };
  Kind kind = Kind::kStop;
  // For kArrived: the endpoint that arrived, as the endpoint model presents
  // it (LineOfEndpoint), or the stream that began, as the program model
  // presents it (LineOfStream); its identifier the one the endpoint system
  // addresses it by.
  EndpointLine line;
  // For kFailed: what failed.
  std::string failure;
};

class DeviceEvents {
 public:
  virtual ~DeviceEvents() = default;
  // Starts listening: what arrives from then on is reported by Next. False,
  // with `failure` telling what failed, when the source cannot be set up; a
  // sound system that cannot be reached yet is not a failure (it is waited
  // for, and told by kSystemBack).
  virtual bool Start(std::string& failure) = 0;
  // Blocks, without polling, until the next event. Events caused by the
  // program's own writes (a volume, a mute, a default) are never reported.
  virtual DeviceEvent Next() = 0;
  // Has Next report `event`, after the events already there. Called from
  // any thread once started; wakes a Next that is blocked.
  virtual void Post(DeviceEvent event) = 0;
  // Like Next, but kIdle once `until` has passed without an event: what
  // watch waits with while an apply is due to be tried again.
  virtual DeviceEvent NextBefore(
      std::chrono::steady_clock::time_point until) = 0;
  // Whether the user has asked the program to end (kStop is on its way):
  // an apply that a signal cut short then ends the watch untold. Asked on
  // the thread that takes the events.
  virtual bool StopAsked() const = 0;
  // Whether the sound system answered when the source started; when it did
  // not, it is waited for, and kSystemBack tells when it answers.
  virtual bool SystemAnswered() const = 0;
};

// The platform's source of events, not started yet.
std::unique_ptr<DeviceEvents> PlatformDeviceEvents();

#endif  // KELVARON_EVENTS_DEVICE_EVENTS_H_
