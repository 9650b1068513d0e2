#include "mixer/endpoints/endpoint_mixer.h"

#include <string>
#include <utility>
#include <vector>

#include "mixer/endpoints/application_controls.h"
#include "mixer/level_scale.h"
#include "mixer/line_ids.h"
#include "mixer/mixer_codes.h"

namespace {

// The open device: the endpoints as they were described when it opened.
struct EndpointDevice : TableMixer::Device {
  EndpointModel model;
  std::vector<std::string> ids;  // each endpoint's identifier, by index
  // The programs playing sound, when the system could list them.
  bool has_programs = false;
  OpenPrograms programs;
};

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
  for (std::uint32_t d = 0; d < ENDPOINT_DESTINATIONS; ++d) {
    const EndpointDestination& dest = model.destinations[d];
    const std::uint32_t base = d * LINE_STRIDE;
    const auto sources = static_cast<std::uint32_t>(dest.sources.size());
    TableDestination out;
    out.line = {dest.name, base, {}};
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
      TableLine source{dest.source_names[s], base + s + 1, {}};
      AddEndpointControls(source.id, &source);
      out.sources.push_back(std::move(source));
    }
    table.destinations.push_back(std::move(out));
  }
  return table;
}

// The identifier of the endpoint whose volume or mute control sits at
// `place`: a destination line's are those of the source it stands for.
const std::string& EndpointAt(const EndpointDevice& device,
                              const TablePlace& place) {
  const EndpointDestination& dest =
      device.model.destinations[place.destination];
  const std::ptrdiff_t source =
      place.source == kDestinationLine ? dest.selected : place.source;
  return device.ids[dest.sources[static_cast<std::size_t>(source)]];
}

// The table of the device: the endpoints' two destinations, then the
// programs' where there is one.
MixerTable TableOf(const EndpointDevice& device) {
  MixerTable table = TableOfModel(device.model);
  if (device.has_programs) {
    table.destinations.push_back(TableOfPrograms(device.programs.lines));
  }
  return table;
}

// Leaves out the endpoints that share the name of `arrival` in its
// destination, but for the one that arrived.
void LeaveOutNamesakes(const EndpointLine& arrival,
                       std::vector<EndpointFacts>& endpoints) {
  std::erase_if(endpoints, [&](const EndpointFacts& e) {
    const EndpointLine line = LineOfEndpoint(e);
    return line.destination == arrival.destination && line.id != arrival.id &&
           line.name == arrival.name;
  });
}

}  // namespace

EndpointMixer::EndpointMixer(EndpointSystem& system,
                             const EndpointLine* arrival)
    : system_(system) {
  if (arrival != nullptr) arrival_ = *arrival;
}

std::uint32_t EndpointMixer::GetNumDevs() { return system_.Start() ? 1 : 0; }

std::unique_ptr<TableMixer::Device> EndpointMixer::OpenDevice(
    std::uint32_t device_id) {
  if (device_id != 0 || has_open_device() || !system_.Start()) return nullptr;
  std::vector<EndpointFacts> endpoints;
  if (!system_.Describe(&endpoints)) return nullptr;
  if (arrival_) LeaveOutNamesakes(*arrival_, endpoints);
  auto device = std::make_unique<EndpointDevice>();
  device->model = BuildEndpointModel(endpoints);
  device->model.communications_role = system_.HasCommunicationsDefault();
  for (const EndpointFacts& e : endpoints) device->ids.push_back(e.id);
  std::vector<StreamFacts> streams;
  device->has_programs = system_.DescribeStreams(&streams);
  if (device->has_programs) {
    if (arrival_ && arrival_->destination == APPLICATIONS_DESTINATION) {
      LeaveOutOtherStreams(*arrival_, streams);
    }
    device->programs.lines = BuildProgramLines(streams);
    device->programs.streams = std::move(streams);
  }
  device->table = TableOf(*device);
  return device;
}

bool EndpointMixer::ReadControl(Device& device, const TablePlace& place,
                                std::uint32_t* items) {
  const auto& endpoints = static_cast<const EndpointDevice&>(device);
  if (place.destination == APPLICATIONS_DESTINATION) {
    ReadProgramControl(endpoints.programs,
                       static_cast<std::size_t>(place.source),
                       ControlAt(device.table, place), items);
    return true;
  }
  const EndpointModel& model = endpoints.model;
  switch (ControlAt(device.table, place).type) {
    case MIXERCONTROL_CONTROLTYPE_VOLUME:
      return system_.ReadVolume(EndpointAt(endpoints, place), &items[0]);
    case MIXERCONTROL_CONTROLTYPE_MUTE: {
      bool muted = false;
      if (!system_.ReadMute(EndpointAt(endpoints, place), &muted)) {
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
  if (place.destination == APPLICATIONS_DESTINATION) {
    return WriteProgramControl(system_,
                               static_cast<EndpointDevice&>(device).programs,
                               static_cast<std::size_t>(place.source),
                               ControlAt(device.table, place).type, items);
  }
  const auto& endpoints = static_cast<const EndpointDevice&>(device);
  switch (ControlAt(device.table, place).type) {
    case MIXERCONTROL_CONTROLTYPE_VOLUME:
      // A higher level is refused before the system is asked.
      return items[0] <= MAX_LEVEL &&
             system_.WriteVolume(EndpointAt(endpoints, place), items[0]);
    default:
      return system_.WriteMute(EndpointAt(endpoints, place), items[0] != 0);
  }
}

bool EndpointMixer::SelectItem(Device& device, const TablePlace& place,
                               std::size_t chosen) {
  // Exactly one endpoint is the default of a direction; from now on the
  // destination line stands for it.
  auto& endpoints = static_cast<EndpointDevice&>(device);
  EndpointDestination& dest = endpoints.model.destinations[place.destination];
  if (ControlAt(device.table, place).type ==
      KELVARON_CONTROLTYPE_COMMUNICATIONS) {
    // The default for calls alone: the line still stands for the default.
    if (!system_.MakeCommunicationsDefault(
            endpoints.ids[dest.sources[chosen]])) {
      return false;
    }
    dest.communications = static_cast<long>(chosen);
    return true;
  }
  if (!system_.MakeDefault(endpoints.ids[dest.sources[chosen]])) return false;
  // In every role: the default for calls too.
  if (endpoints.model.communications_role) {
    dest.communications = static_cast<long>(chosen);
  }
  dest.selected = static_cast<long>(chosen);
  device.table = TableOf(endpoints);
  return true;
}

void EndpointMixer::CloseDevice(std::unique_ptr<Device> device) {
  system_.Stop();
  device.reset();
}
