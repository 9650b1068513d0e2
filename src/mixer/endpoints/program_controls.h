// The "Applications" and "Recording applications" destinations of an open
// endpoint device (program_model.h) as the endpoint mixer presents them,
// each over the streams of its flow: its own line has
// no control, and each program's line has a volume and a mute control that
// reach every stream of the program listed when the device opened.
//   - The volume reads as the level of the program's loudest stream, and a
//     write gives each stream that level, its channels keeping their
//     balance; a higher level than MAX_LEVEL is refused.
//   - The mute reads as muted when all its streams are, and a write mutes
//     or unmutes each of them.
//   - A stream that has ended since the device opened is passed over: the
//     write neither fails for it nor reaches another stream.
//   - Its streams control (KELVARON_CONTROLTYPE_STREAMS, mixer_codes.h) reads
//     each stream's level and mute apart; it cannot be written.
//   - Where the system can move streams (Capabilities::routes), its
//     route list (KELVARON_CONTROLTYPE_ROUTE) has an item per endpoint of
//     its flow, in the order of that direction's destination's sources: it
//     reads as the endpoint all the program's streams play to, if they play
//     to one the device lists, and a write sends each stream to the endpoint
//     chosen, at once. A stream the system refuses to move fails the write
//     (and is not asked again), the others being moved all the same. A
//     stream already there is not moved, unless it played there when the
//     default changed (DefaultChanged): it is sent there again, so that the
//     system keeps it there as the program's own device and no later change
//     of the default takes it along. A recording stream that records a
//     playback endpoint (StreamFacts::records_playback) is never sent to a
//     recording endpoint: it stays where it is, quietly (its program's
//     other streams are moved).
//   - The destination has no selection list.
#ifndef KELVARON_MIXER_ENDPOINTS_PROGRAM_CONTROLS_H_
#define KELVARON_MIXER_ENDPOINTS_PROGRAM_CONTROLS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mixer/endpoints/endpoint_system.h"
#include "mixer/endpoints/program_model.h"
#include "mixer/table_mixer.h"

// The programs of an open device: its streams as listed when it opened,
// with the levels and mutes written since, and their lines.
struct OpenPrograms {
  Flow flow = Flow::kPlayback;  // the flow of all its streams
  std::vector<StreamFacts> streams;
  std::vector<ProgramLine> lines;
  // The identifiers of the endpoints of the flow the streams may be sent to,
  // in the order of that direction's destination's sources; empty where the
  // system cannot move streams.
  std::vector<std::string> devices;
};

// The destination in the device's table.
TableDestination TableOfPrograms(const OpenPrograms& programs);

// Reads the items of `control`, a control of program line `line`.
void ReadProgramControl(const OpenPrograms& programs, std::size_t line,
                        const TableControl& control, std::uint32_t* items);

// Writes them to each stream of the line; false when one of them failed,
// the others being written all the same.
bool WriteProgramControl(EndpointSystem& system, OpenPrograms& programs,
                         std::size_t line, std::uint32_t type,
                         const std::uint32_t* items);

// Sends each stream of the line to endpoint `chosen` (an index into
// `programs.devices`); false when one of them failed, the others
// being sent all the same.
bool RouteProgram(EndpointSystem& system, OpenPrograms& programs,
                  std::size_t line, std::size_t chosen);

// The default of the programs' flow was `previous` and has changed: each stream
// listed there may have gone with it (a server moves the streams that follow
// the default, and keeps where it is each one sent to a device of its own), so
// where it plays is no longer known, and a route sends it whatever it was.
void DefaultChanged(OpenPrograms& programs, const std::string& previous);

// Leaves out the streams of the line of `arrival` (a stream's, as
// LineOfStream makes it) but the one that arrived: in the view for its
// arrival the program's line is that stream alone.
void LeaveOutOtherStreams(const EndpointLine& arrival,
                          std::vector<StreamFacts>& streams);

#endif  // KELVARON_MIXER_ENDPOINTS_PROGRAM_CONTROLS_H_
