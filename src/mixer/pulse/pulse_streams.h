// The streams of the programs playing sound on a Linux desktop: the sound
// server's sink inputs. PulseSystem lists them and writes to them
// (pulse_streams.cc); watch's events tell of new ones with the same facts.
//
// A program is named by the stream's `application.name`, else by its
// `application.process.binary`; a stream with `media.role` "event" is one
// of the system's own sounds. A stream is known by its server index
// together with PipeWire's `object.serial`, which no other object ever
// has: PipeWire gives an ended stream's index to the next object, while
// PulseAudio never gives an index twice (and has no serial). Every write
// first asks the server whether the sink input at that index is still the
// one listed.
#ifndef KELVARON_MIXER_PULSE_PULSE_STREAMS_H_
#define KELVARON_MIXER_PULSE_PULSE_STREAMS_H_

#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <cstdint>
#include <string>

#include "mixer/endpoints/program_model.h"

// One sink input as the server described it.
struct PulseStream {
  StreamFacts facts;
  std::uint32_t index = 0;
  std::string serial;  // PipeWire's object.serial; empty on PulseAudio
  std::uint32_t sink = PA_INVALID_INDEX;  // the sink it plays to
  pa_cvolume volume{};
};

PulseStream PulseStreamOf(const pa_sink_input_info& info);

// Whether `now`, what the server has at `stream`'s index, is that stream.
bool SameStream(const PulseStream& stream, const PulseStream& now);

#endif  // KELVARON_MIXER_PULSE_PULSE_STREAMS_H_
