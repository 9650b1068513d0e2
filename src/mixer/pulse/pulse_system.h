// The audio endpoints of a Linux desktop, through its sound server's client
// library (libpulse): PulseAudio itself, or PipeWire through pipewire-pulse.
// Sinks are the playback endpoints, sources that are not the monitor of a
// sink the recording ones; each is named by its description, and known by
// its server name.
//
// One connection, made by Start without ever starting a server. Describe
// asks for the server's defaults and the lists of sinks and sources, with
// their volumes and mutes, at once; reads are answered from those lists.
// A write the device already holds is not sent; any other waits for the
// server's reply, so that its failure is told in order. Every wait is
// bounded (bounded_wait.h), with the notice of the mixer operation that
// waits.
#ifndef KELVARON_MIXER_PULSE_PULSE_SYSTEM_H_
#define KELVARON_MIXER_PULSE_PULSE_SYSTEM_H_

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/volume.h>

#include <string>
#include <vector>

#include "mixer/endpoints/endpoint_system.h"

class BoundedWait;

class PulseSystem : public EndpointSystem {
 public:
  PulseSystem() = default;
  ~PulseSystem() override { Stop(); }
  PulseSystem(const PulseSystem&) = delete;
  PulseSystem& operator=(const PulseSystem&) = delete;

  bool Start() override;
  bool Describe(std::vector<EndpointFacts>* endpoints) override;
  // Levels on the server's volume (pulse_volume.h): the loudest channel.
  bool ReadVolume(const std::string& endpoint, std::uint32_t* level) override;
  bool WriteVolume(const std::string& endpoint, std::uint32_t level) override;
  bool ReadMute(const std::string& endpoint, bool* muted) override;
  bool WriteMute(const std::string& endpoint, bool muted) override;
  bool MakeDefault(const std::string& endpoint) override;
  void Stop() override;

  // One sink or source as the server described it.
  struct Device {
    Flow flow = Flow::kPlayback;
    std::uint32_t index = 0;
    std::string name;
    std::string description;
    pa_cvolume volume{};
    bool muted = false;
  };

 private:
  // Runs the main loop once; false when the wait is to be left: the bound
  // has run out, or the connection has failed.
  bool Iterate(const BoundedWait& wait);
  // Waits for `operation` (which may be null: a request that could not be
  // sent) to finish, and lets go of it. False when it did not.
  bool Finish(pa_operation* operation, const char* notice);
  // Sends a request whose reply says only whether it succeeded.
  bool Request(pa_operation* operation, const char* notice);
  // The device of that server name, listed by the last Describe.
  Device* Find(const std::string& endpoint);

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::vector<Device> devices_;
  std::string default_sink_;
  std::string default_source_;
  bool succeeded_ = false;  // the reply to the last request
};

#endif  // KELVARON_MIXER_PULSE_PULSE_SYSTEM_H_
