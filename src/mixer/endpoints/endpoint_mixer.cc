#include "mixer/endpoints/endpoint_mixer.h"

#include <cstdio>

#include "mixer/line_ids.h"
#include "mixer/mixer_codes.h"

namespace {

// The index of the source the line of `slot` stands for, or -1 for none.
long SourceOfSlot(const EndpointDestination& dest, std::uint32_t slot) {
  if (slot == 0) return dest.selected;
  return slot - 1 < dest.sources.size() ? static_cast<long>(slot - 1) : -1;
}

}  // namespace

struct EndpointMixer::Target {
  std::uint32_t kind = 0;
  EndpointDestination* dest = nullptr;
  std::size_t endpoint = 0;  // for a volume or mute control
};

std::uint32_t EndpointMixer::GetNumDevs() { return system_.Start() ? 1 : 0; }

std::uint32_t EndpointMixer::Open(std::uint32_t device_id,
                                  MixerHandle* handle) {
  if (device_id != 0 || open_ || !system_.Start()) return MIXER_FAILED;
  std::vector<EndpointFacts> endpoints;
  if (!system_.Describe(&endpoints)) return MIXER_FAILED;
  model_ = BuildEndpointModel(endpoints);
  ids_.clear();
  for (const EndpointFacts& e : endpoints) ids_.push_back(e.id);
  open_ = true;
  *handle = reinterpret_cast<MixerHandle>(this);
  return MIXER_OK;
}

std::uint32_t EndpointMixer::GetDevCaps(MixerHandle handle, MixerCaps* caps) {
  if (!IsOpen(handle)) return MIXER_FAILED;
  caps->cDestinations = ENDPOINT_DESTINATIONS;
  return MIXER_OK;
}

std::uint32_t EndpointMixer::GetLineInfo(MixerHandle handle, MixerLine* line,
                                         std::uint32_t flags) {
  if (!IsOpen(handle) || line->dwDestination >= ENDPOINT_DESTINATIONS) {
    return MIXER_FAILED;
  }
  const EndpointDestination& dest = model_.destinations[line->dwDestination];
  std::uint32_t slot = 0;
  if (!SlotOfQuery(*line, flags, dest.sources.size(), &slot)) {
    return MIXER_FAILED;
  }
  const auto sources = static_cast<std::uint32_t>(dest.sources.size());
  line->dwLineID = line->dwDestination * LINE_STRIDE + slot;
  line->cConnections = slot == 0 ? sources : 0;
  line->cControls = (SourceOfSlot(dest, slot) >= 0 ? 2u : 0u) +
                    (slot == 0 && sources > 0 ? 1u : 0u);
  const std::string& name = slot == 0 ? dest.name : dest.source_names[slot - 1];
  std::snprintf(line->szName, sizeof line->szName, "%s", name.c_str());
  return MIXER_OK;
}

std::uint32_t EndpointMixer::GetLineControls(MixerHandle handle,
                                             MixerLineControls* controls,
                                             std::uint32_t flags) {
  if (!IsOpen(handle) ||
      (flags & QUERY_MASK) != MIXER_GETLINECONTROLSF_ONEBYTYPE) {
    return MIXER_FAILED;
  }
  const std::uint32_t line_id = controls->dwLineID;
  const std::uint32_t d = line_id / LINE_STRIDE;
  const std::uint32_t slot = line_id % LINE_STRIDE;
  if (d >= ENDPOINT_DESTINATIONS) return MIXER_FAILED;
  const EndpointDestination& dest = model_.destinations[d];
  if (slot > dest.sources.size()) return MIXER_FAILED;
  std::uint32_t kind = 0;
  std::uint32_t items = 0;
  std::uint32_t owner = line_id;  // the line whose control it is
  switch (controls->dwControlType) {
    case MIXERCONTROL_CONTROLTYPE_VOLUME:
    case MIXERCONTROL_CONTROLTYPE_MUTE: {
      // A destination line stands for its default endpoint: its volume and
      // mute are that source's own controls, so a reader of the seam sees
      // the two lines as one device.
      const long source = SourceOfSlot(dest, slot);
      if (source < 0) return MIXER_FAILED;
      owner = d * LINE_STRIDE + static_cast<std::uint32_t>(source) + 1;
      kind = controls->dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME
                 ? KIND_VOLUME
                 : KIND_MUTE;
      break;
    }
    case MIXERCONTROL_CONTROLTYPE_MUX:
      if (slot != 0 || dest.sources.empty()) return MIXER_FAILED;
      kind = KIND_LIST;
      items = static_cast<std::uint32_t>(dest.sources.size());
      break;
    default: return MIXER_FAILED;
  }
  controls->control.dwControlID = owner * CONTROL_KINDS + kind;
  controls->control.dwControlType = controls->dwControlType;
  controls->control.cMultipleItems = items;
  return MIXER_OK;
}

std::uint32_t EndpointMixer::GetControlDetails(MixerHandle handle,
                                               MixerControlDetails* details,
                                               std::uint32_t) {
  Target t;
  if (!Resolve(handle, *details, t)) return MIXER_FAILED;
  std::uint32_t* items = details->paDetails;
  switch (t.kind) {
    case KIND_VOLUME:
      return system_.ReadVolume(ids_[t.endpoint], &items[0]) ? MIXER_OK
                                                             : MIXER_FAILED;
    case KIND_MUTE: {
      bool muted = false;
      if (!system_.ReadMute(ids_[t.endpoint], &muted)) return MIXER_FAILED;
      items[0] = muted ? 1 : 0;
      return MIXER_OK;
    }
    default:
      for (std::size_t i = 0; i < t.dest->sources.size(); ++i) {
        items[i] = static_cast<long>(i) == t.dest->selected ? 1 : 0;
      }
      return MIXER_OK;
  }
}

std::uint32_t EndpointMixer::SetControlDetails(
    MixerHandle handle, const MixerControlDetails* details, std::uint32_t) {
  Target t;
  if (!Resolve(handle, *details, t)) return MIXER_FAILED;
  const std::uint32_t* items = details->paDetails;
  switch (t.kind) {
    case KIND_VOLUME:
      // A higher level is refused before the system is asked.
      return items[0] <= MAX_LEVEL &&
                     system_.WriteVolume(ids_[t.endpoint], items[0])
                 ? MIXER_OK
                 : MIXER_FAILED;
    case KIND_MUTE:
      return system_.WriteMute(ids_[t.endpoint], items[0] != 0) ? MIXER_OK
                                                                : MIXER_FAILED;
    default: {
      // Exactly one endpoint is the default of a direction.
      long chosen = -1;
      for (std::size_t i = 0; i < t.dest->sources.size(); ++i) {
        if (items[i] == 0) continue;
        if (chosen >= 0) return MIXER_FAILED;
        chosen = static_cast<long>(i);
      }
      if (chosen < 0 ||
          !system_.MakeDefault(
              ids_[t.dest->sources[static_cast<std::size_t>(chosen)]])) {
        return MIXER_FAILED;
      }
      t.dest->selected = chosen;
      return MIXER_OK;
    }
  }
}

std::uint32_t EndpointMixer::Close(MixerHandle handle) {
  if (!IsOpen(handle)) return MIXER_FAILED;
  system_.Stop();
  model_ = EndpointModel();
  open_ = false;
  return MIXER_OK;
}

bool EndpointMixer::IsOpen(MixerHandle handle) const {
  return open_ && handle == reinterpret_cast<MixerHandle>(this);
}

long EndpointMixer::EndpointOfLine(std::uint32_t line_id) const {
  const std::uint32_t d = line_id / LINE_STRIDE;
  if (d >= ENDPOINT_DESTINATIONS) return -1;
  const EndpointDestination& dest = model_.destinations[d];
  const long source = SourceOfSlot(dest, line_id % LINE_STRIDE);
  return source < 0 ? -1
                    : static_cast<long>(
                          dest.sources[static_cast<std::size_t>(source)]);
}

// Checks that the request fits its control: one channel, 4-byte items, as
// many items as the control has.
bool EndpointMixer::Resolve(MixerHandle handle,
                            const MixerControlDetails& details, Target& t) {
  if (!IsOpen(handle) || details.paDetails == nullptr ||
      details.cChannels != 1 || details.cbDetails != sizeof(std::uint32_t)) {
    return false;
  }
  const std::uint32_t line_id = details.dwControlID / CONTROL_KINDS;
  const std::uint32_t d = line_id / LINE_STRIDE;
  if (d >= ENDPOINT_DESTINATIONS) return false;
  t.kind = details.dwControlID % CONTROL_KINDS;
  t.dest = &model_.destinations[d];
  if (t.kind == KIND_LIST) {
    return line_id % LINE_STRIDE == 0 && !t.dest->sources.empty() &&
           details.cMultipleItems == t.dest->sources.size();
  }
  const long endpoint = EndpointOfLine(line_id);
  if (endpoint < 0 || details.cMultipleItems != 0) return false;
  t.endpoint = static_cast<std::size_t>(endpoint);
  return true;
}
