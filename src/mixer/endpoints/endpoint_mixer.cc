#include "mixer/endpoints/endpoint_mixer.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mixer/endpoints/program_controls.h"
#include "mixer/level_scale.h"
#include "mixer/line_ids.h"
#include "mixer/mixer_codes.h"
#include "notice/notice_reporter.h"
#include "notice/notice_texts.h"

namespace {

// The notices of the writes held till they are written: a volume or a mute, and
// a selection in a single-select list.
constexpr const char* WRITE_NOTICE = NOTICE_WRITE;
constexpr const char* SELECT_NOTICE = NOTICE_WRITE_SINGLE_SELECT;

// What the writes since the open ask of one endpoint, not yet written, and
// what the system last told of it (the walk reads a control before it
// writes it), so that writing them needs no read of its own.
struct HeldState {
  std::optional<std::uint32_t> volume;
  std::optional<bool> muted;
  std::optional<std::uint32_t> read_volume;
  std::optional<bool> read_muted;
};

// The open device: the endpoints as they were described when it opened.
struct EndpointDevice : TableMixer::Device {
  EndpointModel model;
  std::vector<std::string> ids;  // each endpoint's identifier, by index
  std::vector<HeldState> held;   // by index
  // Each destination's default and default for calls as described, then as
  // last asked of the system.
  long written_selected[DEVICE_DESTINATIONS] = {-1, -1};
  long written_communications[DEVICE_DESTINATIONS] = {-1, -1};
  // The programs playing sound, and those recording, when the system could
  // list them (by Flow).
  bool has_programs[2] = {false, false};
  OpenPrograms programs[2];
};

// The programs of destination `d`, one of programs.
OpenPrograms& ProgramsAt(TableMixer::Device& device, std::size_t d) {
  return static_cast<EndpointDevice&>(device)
      .programs[static_cast<std::size_t>(FlowOfPrograms(d))];
}

// The volume and mute controls of the endpoint that line `owner` stands for.
void AddEndpointControls(std::uint32_t owner, TableLine* line) {
  line->controls.push_back({owner * CONTROL_KINDS + KIND_VOLUME,
                            MIXERCONTROL_CONTROLTYPE_VOLUME, 0});
  line->controls.push_back(
      {owner * CONTROL_KINDS + KIND_MUTE, MIXERCONTROL_CONTROLTYPE_MUTE, 0});
}

// The communications list's identifier: the list kind of the last line slot
// of the destination, which no endpoint's line reaches.
constexpr std::uint32_t CommunicationsListId(std::uint32_t base) {
  return (base + LINE_STRIDE - 1) * CONTROL_KINDS + KIND_LIST;
}

// The items of a list over the sources of `dest` in which source `chosen`
// alone is selected (none when it is -1).
void ListItems(const EndpointDestination& dest, long chosen,
               std::uint32_t* items) {
  for (std::size_t i = 0; i < dest.sources.size(); ++i) {
    items[i] = static_cast<long>(i) == chosen ? 1 : 0;
  }
}

// The table of the model. A destination line stands for its default
// endpoint: its volume and mute are that source's own controls, with the
// same identifiers, so a reader of the seam sees the two lines as one device.
MixerTable TableOfModel(const EndpointModel& model) {
  MixerTable table;
  for (std::uint32_t d = 0; d < DEVICE_DESTINATIONS; ++d) {
    const EndpointDestination& dest = model.destinations[d];
    const std::uint32_t base = d * LINE_STRIDE;
    const auto sources = static_cast<std::uint32_t>(dest.sources.size());
    TableDestination out;
    out.line = {
        dest.name,
        base,
        {},
        KELVARON_LINEF_SELECTED_SOURCE | KELVARON_LINEF_SOURCES_COME_AND_GO};
    if (dest.selected >= 0) {
      AddEndpointControls(base + static_cast<std::uint32_t>(dest.selected) + 1,
                          &out.line);
    }
    if (sources > 0) {
      out.line.controls.push_back({base * CONTROL_KINDS + KIND_LIST,
                                   MIXERCONTROL_CONTROLTYPE_MUX, sources});
      if (model.communications_role) {
        out.line.controls.push_back({CommunicationsListId(base),
                                     KELVARON_CONTROLTYPE_COMMUNICATIONS,
                                     sources});
      }
    }
    for (std::uint32_t s = 0; s < sources; ++s) {
      TableLine source{dest.source_names[s], base + s + 1, {}, 0};
      AddEndpointControls(source.id, &source);
      out.sources.push_back(std::move(source));
    }
    table.destinations.push_back(std::move(out));
  }
  return table;
}

// The index of the endpoint whose volume or mute control sits at `place`:
// a destination line's are those of the source it stands for.
std::size_t EndpointAt(const EndpointDevice& device, const TablePlace& place) {
  const EndpointDestination& dest =
      device.model.destinations[place.destination];
  const std::ptrdiff_t source =
      place.source == kDestinationLine ? dest.selected : place.source;
  return dest.sources[static_cast<std::size_t>(source)];
}

// The table of the device: the endpoints' two destinations, then the
// programs' where there are: those playing, then those recording.
MixerTable TableOf(const EndpointDevice& device) {
  MixerTable table = TableOfModel(device.model);
  for (const Flow flow : {Flow::kPlayback, Flow::kRecording}) {
    const auto f = static_cast<std::size_t>(flow);
    if (!device.has_programs[f]) break;
    TableDestination programs = TableOfPrograms(device.programs[f]);
    const std::uint32_t kind =
        KELVARON_LINEF_PROGRAM |
        (flow == Flow::kRecording ? KELVARON_LINEF_RECORDING : 0);
    programs.line.kind = kind | KELVARON_LINEF_SOURCES_COME_AND_GO;
    for (TableLine& program : programs.sources) program.kind = kind;
    table.destinations.push_back(std::move(programs));
  }
  return table;
}

// Leaves out the twins of `arrival` in its destination (with their names),
// but for the one that arrived, which keeps the number it has among them.
void LeaveOutTwins(const EndpointLine& arrival,
                   std::vector<EndpointFacts>& endpoints,
                   std::vector<std::string>& names) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < endpoints.size(); ++i) {
    const EndpointLine line = LineOfEndpoint(endpoints[i]);
    // A device whose own name looks like a twin's ("Headset (2)") is left
    // out too: the entries of that name are in the table.
    if (line.destination == arrival.destination && line.id != arrival.id &&
        (line.name == arrival.name || IsTwinName(arrival.name, names[i]))) {
      continue;
    }
    if (kept != i) {
      endpoints[kept] = std::move(endpoints[i]);
      names[kept] = std::move(names[i]);
    }
    ++kept;
  }
  endpoints.resize(kept);
  names.resize(kept);
}

// Writes the held volume and mute of endpoint `e` where they differ from
// its state; false, told, when one fails.
bool WriteHeldEndpoint(EndpointSystem& system, EndpointDevice& device,
                       std::size_t e, NoticeReporter& notices) {
  HeldState& held = device.held[e];
  const std::string& id = device.ids[e];
  const std::optional<std::uint32_t> volume = std::exchange(held.volume, {});
  const std::optional<bool> muted = std::exchange(held.muted, {});
  if (volume && held.read_volume != volume) {
    if (!system.WriteVolume(id, *volume)) {
      held.read_volume.reset();
      notices.Notice(WRITE_NOTICE);
      return false;
    }
    held.read_volume = volume;
  }
  if (muted && held.read_muted != muted) {
    if (!system.WriteMute(id, *muted)) {
      held.read_muted.reset();
      notices.Notice(WRITE_NOTICE);
      return false;
    }
    held.read_muted = muted;
  }
  return true;
}

}  // namespace

EndpointMixer::EndpointMixer(EndpointSystem& system,
                             const EndpointLine* arrival,
                             TwinNumberStore* twins)
    : system_(system), twins_(twins) {
  if (arrival != nullptr) arrival_ = *arrival;
  capabilities_.held_writes = true;
  capabilities_.lasting_ids = true;
  capabilities_.retries = system.capabilities().retries;
}

std::vector<std::string> EndpointMixer::LineNames(
    const std::vector<EndpointFacts>& endpoints) {
  // A stream's arrival is no twin's.
  const std::string arrival =
      arrival_ && arrival_->destination < DEVICE_DESTINATIONS ? arrival_->id
                                                              : "";
  return NumberedLineNames(endpoints,
                           twins_ != nullptr
                               ? GiveTwinNumbers(*twins_, endpoints, arrival)
                               : NumberTwins(endpoints, {}, arrival).numbers);
}

bool EndpointMixer::LastingIds(
    std::vector<std::map<std::string, std::string>>* ids) {
  std::vector<EndpointFacts> endpoints;
  if (has_open_device() || !system_.Start() || !system_.Describe(&endpoints)) {
    return false;
  }
  system_.Stop();
  const EndpointModel model =
      BuildEndpointModel(endpoints, LineNames(endpoints));
  ids->assign(DEVICE_DESTINATIONS, {});
  for (std::uint32_t d = 0; d < DEVICE_DESTINATIONS; ++d) {
    const EndpointDestination& dest = model.destinations[d];
    for (std::size_t s = 0; s < dest.sources.size(); ++s) {
      const EndpointFacts& e = endpoints[dest.sources[s]];
      (*ids)[d][dest.source_names[s]] =
          e.lasting_id.empty() ? e.id : e.lasting_id;
    }
  }
  if (twins_ != nullptr) {
    for (const TwinNumber& kept : twins_->Read()) {
      (*ids)[DestinationOf(kept.flow)].emplace(TwinName(kept.name, kept.number),
                                               kept.owner);
    }
  }
  return true;
}

std::uint32_t EndpointMixer::GetNumDevs() { return system_.Start() ? 1 : 0; }

bool EndpointMixer::Unanswered() const {
  return capabilities_.retries && system_.Unanswered();
}

std::unique_ptr<TableMixer::Device> EndpointMixer::OpenDevice(
    std::uint32_t device_id) {
  if (device_id != 0 || has_open_device() || !system_.Start()) return nullptr;
  std::vector<EndpointFacts> endpoints;
  if (!system_.Describe(&endpoints)) return nullptr;
  std::vector<std::string> names = LineNames(endpoints);
  if (arrival_) LeaveOutTwins(*arrival_, endpoints, names);
  auto device = std::make_unique<EndpointDevice>();
  device->model = BuildEndpointModel(endpoints, names);
  device->model.communications_role =
      system_.capabilities().communications_default;
  for (const EndpointFacts& e : endpoints) device->ids.push_back(e.id);
  device->held.resize(endpoints.size());
  for (std::uint32_t d = 0; d < DEVICE_DESTINATIONS; ++d) {
    device->written_selected[d] = device->model.destinations[d].selected;
    device->written_communications[d] =
        device->model.destinations[d].communications;
  }
  std::vector<StreamFacts> streams;
  const Capabilities& can = system_.capabilities();
  if (can.stream_descriptions && system_.DescribeStreams(&streams)) {
    if (arrival_ && IsProgramsDestination(arrival_->destination)) {
      LeaveOutOtherStreams(*arrival_, streams);
    }
    for (const Flow flow : {Flow::kPlayback, Flow::kRecording}) {
      const auto f = static_cast<std::size_t>(flow);
      if (flow == Flow::kRecording && !can.recording_streams) break;
      device->has_programs[f] = true;
      OpenPrograms& programs = device->programs[f];
      programs.flow = flow;
      for (const StreamFacts& stream : streams) {
        if (stream.flow == flow) programs.streams.push_back(stream);
      }
      programs.lines = BuildProgramLines(programs.streams);
      if (!can.routes) continue;
      for (std::size_t e :
           device->model.destinations[DestinationOf(flow)].sources) {
        programs.devices.push_back(device->ids[e]);
      }
    }
  }
  device->table = TableOf(*device);
  return device;
}

bool EndpointMixer::ReadControl(Device& device, const TablePlace& place,
                                std::uint32_t* items) {
  auto& endpoints = static_cast<EndpointDevice&>(device);
  if (IsProgramsDestination(place.destination)) {
    ReadProgramControl(ProgramsAt(device, place.destination),
                       static_cast<std::size_t>(place.source),
                       ControlAt(device.table, place), items);
    return true;
  }
  const EndpointModel& model = endpoints.model;
  switch (ControlAt(device.table, place).type) {
    case MIXERCONTROL_CONTROLTYPE_VOLUME: {
      const std::size_t e = EndpointAt(endpoints, place);
      HeldState& held = endpoints.held[e];
      if (held.volume) {
        items[0] = *held.volume;
        return true;
      }
      if (!system_.ReadVolume(endpoints.ids[e], &items[0])) return false;
      held.read_volume = items[0];
      return true;
    }
    case MIXERCONTROL_CONTROLTYPE_MUTE: {
      const std::size_t e = EndpointAt(endpoints, place);
      HeldState& held = endpoints.held[e];
      bool muted = false;
      if (held.muted) {
        muted = *held.muted;
      } else if (system_.ReadMute(endpoints.ids[e], &muted)) {
        held.read_muted = muted;
      } else {
        return false;
      }
      items[0] = muted ? 1 : 0;
      return true;
    }
    case KELVARON_CONTROLTYPE_COMMUNICATIONS: {
      const EndpointDestination& dest = model.destinations[place.destination];
      ListItems(dest, dest.communications, items);
      return true;
    }
    default: {
      const EndpointDestination& dest = model.destinations[place.destination];
      ListItems(dest, dest.selected, items);
      return true;
    }
  }
}

bool EndpointMixer::WriteControl(Device& device, const TablePlace& place,
                                 const std::uint32_t* items) {
  if (IsProgramsDestination(place.destination)) {
    return WriteProgramControl(system_, ProgramsAt(device, place.destination),
                               static_cast<std::size_t>(place.source),
                               ControlAt(device.table, place).type, items);
  }
  // Held till they are written; a higher level is refused at once.
  auto& endpoints = static_cast<EndpointDevice&>(device);
  HeldState& held = endpoints.held[EndpointAt(endpoints, place)];
  switch (ControlAt(device.table, place).type) {
    case MIXERCONTROL_CONTROLTYPE_VOLUME:
      if (items[0] > MAX_LEVEL) return false;
      held.volume = items[0];
      return true;
    default: held.muted = items[0] != 0; return true;
  }
}

bool EndpointMixer::SelectItem(Device& device, const TablePlace& place,
                               std::size_t chosen) {
  if (IsProgramsDestination(place.destination)) {
    // A program's route: its streams move at once, before the writes that
    // follow reach them.
    return RouteProgram(system_, ProgramsAt(device, place.destination),
                        static_cast<std::size_t>(place.source), chosen);
  }
  // Exactly one endpoint is the default of a direction; from now on the
  // destination line stands for it.
  auto& endpoints = static_cast<EndpointDevice&>(device);
  EndpointDestination& dest = endpoints.model.destinations[place.destination];
  // Held till they are written, as the volumes and mutes are.
  if (ControlAt(device.table, place).type ==
      KELVARON_CONTROLTYPE_COMMUNICATIONS) {
    // The default for calls alone: the line still stands for the default.
    if (!endpoints.model.communications_role) return false;
    dest.communications = static_cast<long>(chosen);
    return true;
  }
  // In every role: the default for calls too.
  if (endpoints.model.communications_role) {
    dest.communications = static_cast<long>(chosen);
  }
  dest.selected = static_cast<long>(chosen);
  device.table = TableOf(endpoints);
  return true;
}

void EndpointMixer::WriteHeldOf(Device& device, NoticeReporter& notices) {
  auto& endpoints = static_cast<EndpointDevice&>(device);
  for (std::uint32_t d = 0; d < DEVICE_DESTINATIONS; ++d) {
    EndpointDestination& dest = endpoints.model.destinations[d];
    long& selected = endpoints.written_selected[d];
    long& calls = endpoints.written_communications[d];
    // Whether each source's writes went through: a device that refused one
    // is asked for nothing more, as the walk stops an entry at its first
    // failure.
    std::vector<bool> written(dest.sources.size(), true);
    for (std::size_t s = 0; s < dest.sources.size(); ++s) {
      written[s] =
          WriteHeldEndpoint(system_, endpoints, dest.sources[s], notices);
      if (!written[s] || static_cast<long>(s) != dest.selected ||
          selected == dest.selected) {
        continue;
      }
      if (!system_.MakeDefault(endpoints.ids[dest.sources[s]])) {
        notices.Notice(SELECT_NOTICE);
        written[s] = false;
        continue;
      }
      if (endpoints.model.communications_role) calls = dest.selected;
      // The programs that played on (or recorded from) the default may have
      // gone with it.
      if (selected >= 0) {
        DefaultChanged(
            endpoints.programs[d],
            endpoints.ids[dest.sources[static_cast<std::size_t>(selected)]]);
      }
    }
    if (dest.communications >= 0 && dest.communications != calls &&
        written[static_cast<std::size_t>(dest.communications)] &&
        !system_.MakeCommunicationsDefault(
            endpoints.ids[dest.sources[static_cast<std::size_t>(
                dest.communications)]])) {
      notices.Notice(SELECT_NOTICE);
    }
    // Asked for once: what failed is not asked for again.
    selected = dest.selected;
    calls = dest.communications;
  }
}

void EndpointMixer::CloseDevice(std::unique_ptr<Device> device) {
  system_.Stop();
  device.reset();
}
