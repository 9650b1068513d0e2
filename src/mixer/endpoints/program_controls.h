// The "Applications" destination of an open endpoint device
// (program_model.h) as the endpoint mixer presents it: its own line has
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
//   - The destination has no selection list.
#ifndef KELVARON_MIXER_ENDPOINTS_PROGRAM_CONTROLS_H_
#define KELVARON_MIXER_ENDPOINTS_PROGRAM_CONTROLS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mixer/endpoints/endpoint_system.h"
#include "mixer/endpoints/program_model.h"
#include "mixer/table_mixer.h"

// The programs of an open device: its streams as listed when it opened,
// with the levels and mutes written since, and their lines.
struct OpenPrograms {
  std::vector<StreamFacts> streams;
  std::vector<ProgramLine> lines;
};

// The destination in the device's table.
TableDestination TableOfPrograms(const std::vector<ProgramLine>& lines);

// Reads the items of `control`, a control of program line `line`.
void ReadProgramControl(const OpenPrograms& programs, std::size_t line,
                        const TableControl& control, std::uint32_t* items);

// Writes them to each stream of the line; false when one of them failed,
// the others being written all the same.
bool WriteProgramControl(EndpointSystem& system, OpenPrograms& programs,
                         std::size_t line, std::uint32_t type,
                         const std::uint32_t* items);

// Leaves out the streams of the line of `arrival` (a stream's, as
// LineOfStream makes it) but the one that arrived: in the view for its
// arrival the program's line is that stream alone.
void LeaveOutOtherStreams(const EndpointLine& arrival,
                          std::vector<StreamFacts>& streams);

#endif  // KELVARON_MIXER_ENDPOINTS_PROGRAM_CONTROLS_H_
