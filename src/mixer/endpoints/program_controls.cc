/*
 * Presents the programs of an open device as a mixer destination and carries reads and writes of
 * its controls to the streams behind each program line. TableOfPrograms builds the destination's
 * line and control identifiers from an OpenPrograms. ReadProgramControl answers from the cached
 * stream levels, mutes and endpoints. WriteProgramControl and RouteProgram call the EndpointSystem
 * for each stream of a line, update the cache on success and drop from the line any stream that
 * has gone. DefaultChanged and LeaveOutOtherStreams adjust the cached streams before later routes
 * or before a view is built.
 */
#include "mixer/endpoints/program_controls.h"

#include <algorithm>
#include <string>
#include <utility>

#include "mixer/level_scale.h"
#include "mixer/line_ids.h"
#include "mixer/mixer_codes.h"

TableDestination TableOfPrograms(const OpenPrograms& programs) {
  const std::vector<ProgramLine>& lines = programs.lines;
  const auto devices = static_cast<std::uint32_t>(programs.devices.size());
  const std::uint32_t d = ProgramsDestinationOf(programs.flow);
  // The destination line takes the base identifier; source s gets base + s + 1, so source 0 is
  // base + 1, and each control's identifier is that line identifier times CONTROL_KINDS plus its
  // kind.
  const std::uint32_t base = d * LINE_STRIDE;
  TableDestination dest;
  dest.line = {ENDPOINT_DESTINATION_NAMES[d], base, {}};
  for (std::size_t s = 0; s < lines.size(); ++s) {
    const auto id = base + static_cast<std::uint32_t>(s) + 1;
    // The streams control holds a level and mute pair per stream; its item count is fixed here,
    // when the device opens, so reads pad it once streams have ended.
    dest.sources.push_back(
        {lines[s].name,
         id,
         {{id * CONTROL_KINDS + KIND_VOLUME, MIXERCONTROL_CONTROLTYPE_VOLUME,
           0},
          {id * CONTROL_KINDS + KIND_MUTE, MIXERCONTROL_CONTROLTYPE_MUTE, 0},
          {id * CONTROL_KINDS + KIND_LIST, KELVARON_CONTROLTYPE_STREAMS,
           static_cast<std::uint32_t>(2 * lines[s].streams.size())}}});
    // The route control is added only when there are devices to choose from, with one item per
    // device.
    if (devices > 0) {
      dest.sources.back().controls.push_back({id * CONTROL_KINDS + KIND_ROUTE,
                                              KELVARON_CONTROLTYPE_ROUTE,
                                              devices});
    }
  }
  return dest;
}

void ReadProgramControl(const OpenPrograms& programs, std::size_t line,
                        const TableControl& control, std::uint32_t* items) {
  const std::vector<std::size_t>& streams = programs.lines[line].streams;
  const std::uint32_t type = control.type;
  if (type == KELVARON_CONTROLTYPE_STREAMS) {
    // The pairs of the streams still playing, then zeros for those that
    // ended since the open: as many pairs as the line had then.
    for (std::size_t i = 0; i < control.items / 2; ++i) {
      // Writes drop streams that have gone from the line, so pairs past the current count read as
      // zeros.
      const bool playing = i < streams.size();
      items[2 * i] = playing ? programs.streams[streams[i]].level : 0;
      items[2 * i + 1] = playing && programs.streams[streams[i]].muted;
    }
    return;
  }
  if (type == KELVARON_CONTROLTYPE_ROUTE) {
    // The one endpoint all the streams play to, if the device lists it;
    // those recording a playback endpoint go nowhere else, and do not count.
    std::fill_n(items, control.items, 0);
    std::vector<std::size_t> sent;
    for (std::size_t i : streams) {
      if (!programs.streams[i].records_playback) sent.push_back(i);
    }
    // With no routable streams, every item stays 0.
    if (sent.empty()) return;
    const std::string& first = programs.streams[sent.front()].endpoint;
    if (std::any_of(sent.begin(), sent.end(), [&](std::size_t i) {
          return programs.streams[i].endpoint != first;
        })) {
      return;
    }
    const auto at =
        std::find(programs.devices.begin(), programs.devices.end(), first);
    // When the endpoint is not listed, find gives end and the index equals the device count, which
    // the bound check keeps out of the items.
    const auto item = static_cast<std::size_t>(at - programs.devices.begin());
    // An endpoint cleared by DefaultChanged is empty and marks no device.
    if (!first.empty() && item < control.items) items[item] = 1;
    return;
  }
  if (type == MIXERCONTROL_CONTROLTYPE_VOLUME) {
    std::uint32_t loudest = 0;
    for (std::size_t i : streams) {
      // A line with no streams reads as level 0.
      loudest = std::max(loudest, programs.streams[i].level);
    }
    items[0] = loudest;
  } else {
    // A program is heard while any of its streams is.
    items[0] = !streams.empty() &&
               std::all_of(streams.begin(), streams.end(), [&](std::size_t i) {
                 return programs.streams[i].muted;
               });
  }
}

bool WriteProgramControl(EndpointSystem& system, OpenPrograms& programs,
                         std::size_t line, std::uint32_t type,
                         const std::uint32_t* items) {
  using StreamWrite = EndpointSystem::StreamWrite;
  // A write to the streams control is refused at once, before any stream is reached.
  if (type == KELVARON_CONTROLTYPE_STREAMS) return false;  // read only
  const bool volume = type == MIXERCONTROL_CONTROLTYPE_VOLUME;
  // A level above MAX_LEVEL is refused before any stream is written, so a refused write changes
  // nothing.
  if (volume && items[0] > MAX_LEVEL) return false;
  bool written = true;
  // A stream that has ended is the program's no more.
  std::vector<std::size_t> playing;
  for (std::size_t i : programs.lines[line].streams) {
    StreamFacts& stream = programs.streams[i];
    const StreamWrite result =
        volume ? system.WriteStreamVolume(stream.id, items[0])
               : system.WriteStreamMute(stream.id, items[0] != 0);
    // A failed stream fails the write but stays on the line; only a written stream updates the
    // cached level or mute.
    if (result == StreamWrite::kFailed) written = false;
    if (result == StreamWrite::kGone) continue;
    playing.push_back(i);
    if (result != StreamWrite::kWritten) continue;
    if (volume) {
      stream.level = items[0];
    } else {
      stream.muted = items[0] != 0;
    }
  }
  // Replaces the line's streams with those still playing, so later reads and writes skip the ones
  // that ended.
  programs.lines[line].streams = std::move(playing);
  return written;
}

bool RouteProgram(EndpointSystem& system, OpenPrograms& programs,
                  std::size_t line, std::size_t chosen) {
  using StreamWrite = EndpointSystem::StreamWrite;
  // An index past the devices is refused before any stream is moved.
  if (chosen >= programs.devices.size()) return false;
  const std::string& endpoint = programs.devices[chosen];
  bool moved = true;
  std::vector<std::size_t> playing;
  for (std::size_t i : programs.lines[line].streams) {
    StreamFacts& stream = programs.streams[i];
    // One recording what a playback device plays would record another
    // thing altogether from a microphone: it stays, and is still the
    // program's.
    if (stream.records_playback) {
      playing.push_back(i);
      continue;
    }
    // One already there is not asked again: a run of a file in force
    // moves nothing.
    const StreamWrite result = stream.endpoint == endpoint
                                   ? StreamWrite::kWritten
                                   : system.RouteStream(stream.id, endpoint);
    // A stream that has gone is dropped from the line; one that failed stays and keeps its old
    // endpoint.
    if (result == StreamWrite::kGone) continue;
    playing.push_back(i);
    if (result == StreamWrite::kFailed) {
      moved = false;
    } else {
      stream.endpoint = endpoint;
    }
  }
  programs.lines[line].streams = std::move(playing);
  return moved;
}

void DefaultChanged(OpenPrograms& programs, const std::string& previous) {
  for (StreamFacts& stream : programs.streams) {
    // Clearing the endpoint makes a later RouteProgram's comparison fail, so the stream is routed
    // again by the system even when it already plays there.
    if (stream.endpoint == previous) stream.endpoint.clear();
  }
}

void LeaveOutOtherStreams(const EndpointLine& arrival,
                          std::vector<StreamFacts>& streams) {
  // A stream is left out when it maps to the same destination and name as the arrival but has a
  // different identifier.
  std::erase_if(streams, [&](const StreamFacts& s) {
    const EndpointLine line = LineOfStream(s);
    return s.id != arrival.id && line.destination == arrival.destination &&
           line.name == arrival.name;
  });
}
