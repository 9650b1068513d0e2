// The audio endpoints of a Linux desktop, through its sound server's client
// library (libpulse): PulseAudio itself, or PipeWire through pipewire-pulse.
// Sinks are the playback endpoints, sources that are not the monitor of a
// sink the recording ones; each is named by its description.
//
// A device is known by its server index together with its server name
// (PulseEndpointFacts): PipeWire lets two nodes share a server name, and only
// the index is unique while a device exists. Every write first asks the
// server whether the device at that index still has that name, so a write to
// a device that went away fails, and never lands on one that took its index.
//
// One connection, made by Start without ever starting a server. Describe
// asks for the server's defaults and the lists of sinks and sources, with
// their volumes and mutes, at once; reads are answered from those lists.
// A write the device already holds is not sent; any other waits for the
// server's reply, so that its failure is told in order. Every wait is
// bounded (bounded_wait.h), with the notice of the mixer operation that
// waits, and nests in the waits of the caller. A wait that runs out drops
// the connection: every later request fails at once, and the next Start
// connects again.
#ifndef KELVARON_MIXER_PULSE_PULSE_SYSTEM_H_
#define KELVARON_MIXER_PULSE_PULSE_SYSTEM_H_

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/volume.h>

#include <string>
#include <vector>

#include "mixer/endpoints/endpoint_system.h"
#include "mixer/pulse/pulse_streams.h"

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
  bool Unanswered() const override { return unanswered_; }

  // The sink inputs (pulse_streams.h).
  bool DescribeStreams(std::vector<StreamFacts>* streams) override;
  StreamWrite WriteStreamVolume(const std::string& stream,
                                std::uint32_t level) override;
  StreamWrite WriteStreamMute(const std::string& stream, bool muted) override;
  // Moves a sink input to another sink.
  bool RoutesPrograms() const override { return true; }
  StreamWrite MoveStream(const std::string& stream,
                         const std::string& endpoint) override;

  // One sink or source as the server described it.
  struct Device {
    EndpointFacts facts;
    std::uint32_t index = 0;
    std::string name;  // the server name
    pa_cvolume volume{};
    bool muted = false;
    bool checked = false;  // found still there since Describe
  };

 private:
  // Runs the main loop once; false when the wait is to be left: the bound
  // has run out, or the connection has failed.
  bool Iterate(const BoundedWait& wait);
  // Waits for `operation` (which may be null: a request that could not be
  // sent) to finish, and lets go of it. False when it did not; when its wait
  // ran out, the connection is dropped.
  bool Finish(pa_operation* operation, const char* notice);
  // Sends a request whose reply says only whether it succeeded.
  bool Request(pa_operation* operation, const char* notice);
  // The device of that identifier, listed by the last Describe.
  Device* Find(const std::string& endpoint);
  // Whether the server's device at `device`'s index is still the one the
  // last Describe found there; told with `notice` when the server does not
  // answer.
  bool StillThere(Device& device, const char* notice);
  // The stream of that identifier, listed by the last DescribeStreams.
  PulseStream* FindStream(const std::string& stream);
  // kWritten when the server's sink input at `stream`'s index is still that
  // stream, kGone when it is not, kFailed when the server does not answer.
  StreamWrite StreamStillThere(const PulseStream& stream);
  // Sends a write to a stream: kGone when the server has no such stream.
  StreamWrite StreamRequest(pa_operation* operation);

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::vector<Device> devices_;
  std::vector<PulseStream> streams_;
  std::string default_sink_;
  std::string default_source_;
  bool succeeded_ = false;  // the reply to the last request
  bool unanswered_ = false;
};

// The facts of a sink or source as the server tells them: the server name
// with the index for its identifier, and its description for its name (its
// server name when it has none). The events of watch use the same.
EndpointFacts PulseEndpointFacts(Flow flow, std::uint32_t index,
                                 const char* name, const char* description);

#endif  // KELVARON_MIXER_PULSE_PULSE_SYSTEM_H_
