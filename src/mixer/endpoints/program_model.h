// The endpoint mixer's third destination, "Applications": its sources are
// the programs playing sound now, one line per program, whatever number of
// streams (Linux) or sessions (Windows) it plays on and whatever devices
// they play to. The fourth, "Recording applications", is the same for the
// programs recording: their streams of the recording flow. A line is named by
// what users recognise the program by and what stays the same from run to run,
// which each system tells (StreamFacts::program); the system's own sounds are
// one line of their own, SYSTEM_SOUNDS_LINE.
//
// Like the endpoint model, it is built from a plain description of the
// streams, gathered once when the device is opened.
#ifndef KELVARON_MIXER_ENDPOINTS_PROGRAM_MODEL_H_
#define KELVARON_MIXER_ENDPOINTS_PROGRAM_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mixer/endpoints/endpoint_model.h"

// What the model needs to know of one stream (or session) of a program.
struct StreamFacts {
  // UTF-8, as the system gives them.
  std::string id;       // the system's identifier, unique among those present
  std::string program;  // the program's name; empty when it has none
  // Playback: a program playing; recording: a program recording.
  Flow flow = Flow::kPlayback;
  bool system_sounds = false;  // the system's own sounds (event sounds)
  // The identifier of the endpoint of its flow it plays to or records from
  // (EndpointFacts::id); empty when not known.
  std::string endpoint;
  // A recording stream that records what a playback endpoint plays (its
  // monitor): it belongs to its program, but is never sent to a recording
  // endpoint.
  bool records_playback = false;
  // Its level (0..MAX_LEVEL, of its loudest channel) and mute, as listed.
  std::uint32_t level = 0;
  bool muted = false;
};

// The line of the system's own sounds.
constexpr const char* SYSTEM_SOUNDS_LINE = "System sounds";

// One program: its line's name and its streams, as indexes into the streams
// the lines were built from, in their order.
struct ProgramLine {
  std::string name;
  std::vector<std::size_t> streams;
};

// The lines of `streams` (all of one flow), by name (byte order). A stream
// whose line would have no name is in none. At most MAX_PROGRAM_LINES lines,
// the first by name: the room line identifiers have.
std::vector<ProgramLine> BuildProgramLines(
    const std::vector<StreamFacts>& streams);
constexpr std::size_t MAX_PROGRAM_LINES = 0xFFFF;

// The line of a stream, for the model and for whatever tells of a stream
// (its program starting to play or record): a source of "Applications" or
// "Recording applications" by its flow, named by SYSTEM_SOUNDS_LINE for the
// system's own sounds (which only play), else by its program, cut as every
// line's name is; its name is empty when the program has none.
EndpointLine LineOfStream(const StreamFacts& stream);

#endif  // KELVARON_MIXER_ENDPOINTS_PROGRAM_MODEL_H_
