// The streams of the programs playing sound on a Linux desktop, and of
// those recording, for the sound server's system (PulseSystem, which owns
// them): the server's sink inputs and source outputs, listed and written to
// on its connection. watch's events tell of new ones with the same facts
// (PulseStreamOf). A source output that only measures a device's peaks for
// a volume control's meter (PulseAudio's peak-detect streams, marked so
// under pipewire-pulse as well) is no program's, and is not listed.
//
// A program is named by the stream's `application.name`, else by its
// `application.process.binary`; a stream with `media.role` "event" is one
// of the system's own sounds. A stream is known by its server index
// together with PipeWire's `object.serial`, which no other object ever
// has: PipeWire gives an ended stream's index to the next object, while
// PulseAudio never gives an index twice (and has no serial). Every write
// first asks the server whether the sink input (or source output) at that
// index is still the one listed.
#ifndef KELVARON_MIXER_PULSE_PULSE_STREAMS_H_
#define KELVARON_MIXER_PULSE_PULSE_STREAMS_H_

#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mixer/endpoints/endpoint_system.h"
#include "mixer/endpoints/program_model.h"

class PulseConnection;

// One sink input or source output (facts.flow) as the server described it.
struct PulseStream {
  StreamFacts facts;
  std::uint32_t index = 0;
  std::string serial;  // PipeWire's object.serial; empty on PulseAudio
  // The sink it plays to, or the source it records from.
  std::uint32_t device = PA_INVALID_INDEX;
  pa_cvolume volume{};
  bool level_meter = false;  // a peak-detect stream
};

PulseStream PulseStreamOf(const pa_sink_input_info& info);
PulseStream PulseStreamOf(const pa_source_output_info& info);

// Whether `now`, what the server has at `stream`'s index, is that stream.
bool SameStream(const PulseStream& stream, const PulseStream& now);

class PulseStreams {
 public:
  using StreamWrite = EndpointSystem::StreamWrite;

  // The streams of the server that `connection` reaches.
  explicit PulseStreams(PulseConnection& connection)
      : connection_(connection) {}
  PulseStreams(const PulseStreams&) = delete;
  PulseStreams& operator=(const PulseStreams&) = delete;

  bool Describe(std::vector<StreamFacts>* streams);
  StreamWrite WriteVolume(const std::string& stream, std::uint32_t level);
  StreamWrite WriteMute(const std::string& stream, bool muted);
  // The server index of the sink the stream plays to (the source it records
  // from), as listed or moved since; PA_INVALID_INDEX for a stream not
  // listed.
  std::uint32_t DeviceOf(const std::string& stream) const;
  // Whether the stream plays or records; kPlayback for one not listed.
  Flow FlowOf(const std::string& stream) const;
  // Moves the stream to the sink (source) at index `device`, once
  // `device_there` has said that it is still the one the caller listed. A
  // stream that the server refuses to move (one that asked to stay where it
  // is) is kFailed.
  StreamWrite Move(const std::string& stream, std::uint32_t device,
                   const std::function<bool()>& device_there);
  // The default sink or source (`flow`) was the one at index `previous` and
  // has changed: the streams listed there may have gone with it, and a move
  // sends them whatever the server's last list said.
  void DefaultChanged(Flow flow, std::uint32_t previous);
  // Lets go of every stream listed.
  void Stop() { streams_.clear(); }

 private:
  // The stream of that identifier, listed by the last Describe.
  PulseStream* Find(const std::string& stream);
  // kWritten when the server's sink input at `stream`'s index is still that
  // stream, kGone when it is not, kFailed when the server does not answer.
  StreamWrite StillThere(const PulseStream& stream);
  // Sends a write to a stream: kGone when the server has no such stream.
  StreamWrite Request(pa_operation* operation);

  PulseConnection& connection_;
  std::vector<PulseStream> streams_;
};

#endif  // KELVARON_MIXER_PULSE_PULSE_STREAMS_H_
