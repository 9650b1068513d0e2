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
// One connection (pulse_connection.h), made by Start without ever starting
// a server, for the devices and the streams of programs (pulse_streams.h)
// alike. Describe asks for the server's defaults and the lists of sinks and
// sources, with their volumes and mutes, at once; reads are answered from
// those lists. A write the device already holds is not sent; any other
// waits for the server's reply, so that its failure is told in order. A
// stream moved after a change of the default sink is moved once the server
// tells that sink as its default (DEFAULT_SINK_BOUND). Every
// wait is bounded, and one that runs out drops the connection: every later
// request fails at once, and the next Start connects again.
#ifndef KELVARON_MIXER_PULSE_PULSE_SYSTEM_H_
#define KELVARON_MIXER_PULSE_PULSE_SYSTEM_H_

#include <pulse/volume.h>

#include <chrono>
#include <string>
#include <vector>

#include "mixer/endpoints/endpoint_system.h"
#include "mixer/pulse/pulse_connection.h"
#include "mixer/pulse/pulse_streams.h"

// How long a move of a stream waits for a default sink just made to be
// the server's default, asking every DEFAULT_SINK_PAUSE; it is moved all
// the same after that.
constexpr std::chrono::milliseconds DEFAULT_SINK_BOUND{1000};
constexpr std::chrono::milliseconds DEFAULT_SINK_PAUSE{10};

class PulseSystem : public EndpointSystem {
 public:
  // Streams listed and sent to other sinks, devices told apart by their
  // bus paths, and a server that does not answer in time told apart from
  // one that refuses.
  PulseSystem() {
    capabilities_.stream_descriptions = true;
    capabilities_.recording_streams = true;
    capabilities_.routes = true;
    capabilities_.retries = true;
    capabilities_.lasting_ids = true;
  }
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
  bool Unanswered() const override { return connection_.unanswered(); }

  // The sink inputs and source outputs (pulse_streams.h), each with the
  // sink it plays to or source it records from, among those the last
  // Describe listed; one recording a sink's monitor is told so.
  bool DescribeStreams(std::vector<StreamFacts>* streams) override;
  StreamWrite WriteStreamVolume(const std::string& stream,
                                std::uint32_t level) override {
    return streams_.WriteVolume(stream, level);
  }
  StreamWrite WriteStreamMute(const std::string& stream, bool muted) override {
    return streams_.WriteMute(stream, muted);
  }
  // Sends a sink input to another sink, a source output to another source.
  StreamWrite RouteStream(const std::string& stream,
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
  // The device of that identifier, listed by the last Describe.
  Device* Find(const std::string& endpoint);
  // Whether the server's device at `device`'s index is still the one the
  // last Describe found there; told with `notice` when the server does not
  // answer.
  bool StillThere(Device& device, const char* notice);

  // Waits, bounded, until the server tells the default sink that
  // MakeDefault made as its default, if one was made since the last wait.
  void AwaitDefaultSink();

  PulseConnection connection_;
  std::vector<Device> devices_;
  // The server indexes of the sinks' monitor sources, which the last
  // Describe found and left out.
  std::vector<std::uint32_t> monitors_;
  std::string default_sink_;
  std::string default_source_;
  bool default_sink_taking_ = false;  // made the default, not yet told so
  PulseStreams streams_{connection_};
};

// The facts of a sink or source as the server tells them: the server name
// with the index for its identifier, and its description for its name (its
// server name when it has none). The events of watch use the same.
EndpointFacts PulseEndpointFacts(Flow flow, std::uint32_t index,
                                 const char* name, const char* description);

#endif  // KELVARON_MIXER_PULSE_PULSE_SYSTEM_H_
