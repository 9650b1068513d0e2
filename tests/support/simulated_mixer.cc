/*
 * Holds the simulated device's lines and control values, and records every mixer call. Each public
 * operation builds a MixerCall and hands it to Begin, which records it and decides whether a
 * planned failure applies; it then delegates to TableMixer and stores the outcome with Finish.
 * TableMixer reaches the values through OpenDevice, ReadControl and WriteControl, which work on
 * destinations_. Line and control IDs come from one counter, next_id_, shared by every line and
 * control.
 */
#include "support/simulated_mixer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "mixer/mixer_codes.h"

namespace {

SimControl MakeControl(std::uint32_t type, std::vector<std::uint32_t> items) {
  SimControl control;
  control.type = type;
  // Multiple-item controls report their item count; Volume and Mute reset it to 0 afterwards.
  control.cMultipleItems = static_cast<std::uint32_t>(items.size());
  control.values = std::move(items);
  return control;
}

}  // namespace

const char* OpName(MixerOp op) {
  switch (op) {
    case MixerOp::GetNumDevs: return "GetNumDevs";
    case MixerOp::Open: return "Open";
    case MixerOp::GetDevCaps: return "GetDevCaps";
    case MixerOp::GetLineInfo: return "GetLineInfo";
    case MixerOp::GetLineControls: return "GetLineControls";
    case MixerOp::GetControlDetails: return "GetControlDetails";
    case MixerOp::SetControlDetails: return "SetControlDetails";
    case MixerOp::Close: return "Close";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

namespace {

const char* TypeName(std::uint32_t type) {
  switch (type) {
    case MIXERCONTROL_CONTROLTYPE_VOLUME: return "VOLUME";
    case MIXERCONTROL_CONTROLTYPE_MUTE: return "MUTE";
    case MIXERCONTROL_CONTROLTYPE_MIXER: return "MIXER";
    case MIXERCONTROL_CONTROLTYPE_MUX: return "MUX";
    case KELVARON_CONTROLTYPE_COMMUNICATIONS: return "COMMUNICATIONS";
  }
  // Unlisted types show as ? in a trace.
  return "?";
}

// The record of a details request, its items left out.
MixerCall DetailsCall(MixerOp op, const MixerControlDetails& details,
                      std::uint32_t flags) {
  MixerCall call(op, flags);
  call.control_id = details.dwControlID;
  call.c_multiple_items = details.cMultipleItems;
  call.c_channels = details.cChannels;
  call.cb_details = details.cbDetails;
  return call;
}

}  // namespace

SimControl Volume(std::uint32_t value) {
  SimControl control = MakeControl(MIXERCONTROL_CONTROLTYPE_VOLUME, {value});
  // A single-value control reports no multiple items but still holds one value.
  control.cMultipleItems = 0;
  return control;
}

SimControl Mute(std::uint32_t value) {
  SimControl control = MakeControl(MIXERCONTROL_CONTROLTYPE_MUTE, {value});
  control.cMultipleItems = 0;
  return control;
}

SimControl MixerList(std::vector<std::uint32_t> items) {
  return MakeControl(MIXERCONTROL_CONTROLTYPE_MIXER, std::move(items));
}

SimControl MuxList(std::vector<std::uint32_t> items) {
  return MakeControl(MIXERCONTROL_CONTROLTYPE_MUX, std::move(items));
}

SimControl CommunicationsList(std::vector<std::uint32_t> items) {
  return MakeControl(KELVARON_CONTROLTYPE_COMMUNICATIONS, std::move(items));
}

std::string CallText(const MixerCall& call) {
  // snprintf truncates any text longer than this buffer.
  char text[256];
  switch (call.op) {
    case MixerOp::GetLineInfo:
      // The source index is shown only when the call asks by source.
      if (call.flags & MIXER_GETLINEINFOF_SOURCE) {
        std::snprintf(text, sizeof text, " dest=%u source=%u flags=%08x",
                      call.destination, call.source, call.flags);
      } else {
        std::snprintf(text, sizeof text, " dest=%u flags=%08x",
                      call.destination, call.flags);
      }
      break;
    case MixerOp::GetLineControls:
      std::snprintf(text, sizeof text,
                    " line=%u type=%s cControls=%u flags=%08x", call.line_id,
                    TypeName(call.control_type), call.c_controls, call.flags);
      break;
    case MixerOp::GetControlDetails:
    case MixerOp::SetControlDetails:
      std::snprintf(text, sizeof text,
                    " control=%u items=%u channels=%u cb=%u flags=%08x",
                    call.control_id, call.c_multiple_items, call.c_channels,
                    call.cb_details, call.flags);
      break;
    // Operations without arguments add nothing, so their line is just the name and the result,
    // e.g. Close -> 0.
    default: text[0] = '\0';
  }
  std::string line = std::string(OpName(call.op)) + text;
  if (call.op == MixerOp::SetControlDetails) {
    line += " values=";
    for (std::size_t i = 0; i < call.items.size(); ++i) {
      // Values are joined with commas, e.g. values=1,0,0.
      line += (i ? "," : "") + std::to_string(call.items[i]);
    }
  }
  return line + " -> " + std::to_string(call.result);
}

SimLine SimulatedMixer::MakeLine(const std::string& name,
                                 std::vector<SimControl> controls) {
  // The line takes the next ID and its controls the ones after: a first destination with two
  // controls gets line ID 1 and control IDs 2 and 3, and the next line gets 4.
  SimLine line{name, std::move(controls), next_id_++, 0};
  for (SimControl& control : line.controls) control.id = next_id_++;
  return line;
}

int SimulatedMixer::AddDestination(const std::string& name,
                                   std::vector<SimControl> controls) {
  destinations_.push_back({MakeLine(name, std::move(controls)), {}});
  return static_cast<int>(destinations_.size()) - 1;
}

int SimulatedMixer::AddSource(int dest, const std::string& name,
                              std::vector<SimControl> controls) {
  // at() throws for a destination index that was never added.
  auto& sources = destinations_.at(static_cast<std::size_t>(dest)).sources;
  sources.push_back(MakeLine(name, std::move(controls)));
  return static_cast<int>(sources.size()) - 1;
}

void SimulatedMixer::SetLineKind(std::size_t dest, std::ptrdiff_t source,
                                 std::uint32_t kind) {
  LineAt(destinations_, {dest, source, 0}).kind = kind;
}

void SimulatedMixer::FailNth(MixerOp op, int nth) {
  fail_nth_.emplace_back(op, nth);
}

void SimulatedMixer::FailCallNumber(int k) { fail_call_numbers_.push_back(k); }

std::vector<std::uint32_t> SimulatedMixer::Values(std::size_t dest,
                                                  std::ptrdiff_t source,
                                                  std::uint32_t type) const {
  for (const SimControl& control :
       LineAt(destinations_, TablePlace{dest, source, 0}).controls) {
    // The first control of that type wins; a copy of its values is returned.
    if (control.type == type) return control.values;
  }
  return {};
}

std::string SimulatedMixer::Trace() const {
  std::string trace;
  for (const MixerCall& call : calls_) trace += CallText(call) + "\n";
  return trace;
}

std::uint32_t SimulatedMixer::Begin(MixerCall call) {
  // The call is recorded first, so its number and its count among calls of the same op include it:
  // the third call overall, being the second Open, has number 3 and nth 2.
  calls_.push_back(std::move(call));
  int number = static_cast<int>(calls_.size());
  int nth = static_cast<int>(std::count_if(
      calls_.begin(), calls_.end(),
      [&](const MixerCall& c) { return c.op == calls_.back().op; }));
  auto planned = [&](const std::pair<MixerOp, int>& p) {
    return p.first == calls_.back().op && p.second == nth;
  };
  // Planned failures stay in their lists; each matches once because both counts only grow, until
  // ClearCalls empties calls_ and counting starts again.
  bool fail = std::find(fail_call_numbers_.begin(), fail_call_numbers_.end(),
                        number) != fail_call_numbers_.end() ||
              std::any_of(fail_nth_.begin(), fail_nth_.end(), planned);
  // A failing call gets MIXER_FAILED as its recorded result; a passing one keeps result 0 until
  // its caller's Finish.
  return fail ? Finish(MIXER_FAILED) : MIXER_OK;
}

std::uint32_t SimulatedMixer::Finish(std::uint32_t result) {
  // Writes the result on the last recorded call, so it must follow that call's Begin with no other
  // call between.
  calls_.back().result = result;
  return result;
}

SimControl& SimulatedMixer::ControlOf(const TablePlace& place) {
  return LineAt(destinations_, place).controls[place.index];
}

std::unique_ptr<TableMixer::Device> SimulatedMixer::OpenDevice(
    std::uint32_t device_id) {
  // At most one device is open at a time, and IDs at or beyond device_count_ give no device.
  if (device_id >= device_count_ || has_open_device()) return nullptr;
  auto device = std::make_unique<Device>();
  // The table copies names, IDs, kinds and each control's ID, type and item count, never the
  // values, which stay in destinations_ for ReadControl and WriteControl; lines added after
  // opening are absent from this device's table.
  auto table_line = [](const SimLine& line) {
    TableLine out{line.name, line.id, {}, line.kind};
    for (const SimControl& c : line.controls) {
      out.controls.push_back({c.id, c.type, c.cMultipleItems});
    }
    return out;
  };
  for (const Destination& d : destinations_) {
    TableDestination dest{table_line(d.line), {}};
    for (const SimLine& source : d.sources) {
      dest.sources.push_back(table_line(source));
    }
    device->table.destinations.push_back(std::move(dest));
  }
  return device;
}

bool SimulatedMixer::ReadControl(Device&, const TablePlace& place,
                                 std::uint32_t* items) {
  const SimControl& control = ControlOf(place);
  // Copies every held value, so items needs room for values.size() entries.
  std::copy(control.values.begin(), control.values.end(), items);
  return true;
}

bool SimulatedMixer::WriteControl(Device&, const TablePlace& place,
                                  const std::uint32_t* items) {
  SimControl& control = ControlOf(place);
  // Takes exactly as many items as the control held at build time.
  control.values.assign(items, items + control.values.size());
  // A MUX write is mirrored into each communications list of the same line with as many items:
  // writing {0,1} to the MUX turns a two-item communications list into {0,1}, while a three-item
  // one is left alone.
  if (control.type == MIXERCONTROL_CONTROLTYPE_MUX) {
    // The line's communications list follows its MUX list (mixer_api.h).
    for (SimControl& other : LineAt(destinations_, place).controls) {
      if (other.type == KELVARON_CONTROLTYPE_COMMUNICATIONS &&
          other.values.size() == control.values.size()) {
        other.values = control.values;
      }
    }
  }
  return true;
}

std::uint32_t SimulatedMixer::GetNumDevs() {
  // A planned failure reports no devices; otherwise the count is also recorded as the call's
  // result.
  if (Begin(MixerCall(MixerOp::GetNumDevs)) != MIXER_OK) return 0;
  return Finish(device_count_);
}

std::uint32_t SimulatedMixer::Open(std::uint32_t device_id,
                                   MixerHandle* handle) {
  MixerCall call(MixerOp::Open);
  // The device index is recorded in the destination field.
  call.destination = device_id;
  if (Begin(call) != MIXER_OK) return MIXER_FAILED;
  return Finish(TableMixer::Open(device_id, handle));
}

std::uint32_t SimulatedMixer::GetDevCaps(MixerHandle handle, MixerCaps* caps) {
  if (Begin(MixerCall(MixerOp::GetDevCaps)) != MIXER_OK) return MIXER_FAILED;
  return Finish(TableMixer::GetDevCaps(handle, caps));
}

std::uint32_t SimulatedMixer::GetLineInfo(MixerHandle handle, MixerLine* line,
                                          std::uint32_t flags) {
  MixerCall call(MixerOp::GetLineInfo, flags);
  call.destination = line->dwDestination;
  // The source index is recorded only for a lookup by source, leaving 0 otherwise.
  if (flags & MIXER_GETLINEINFOF_SOURCE) call.source = line->dwSource;
  if (Begin(call) != MIXER_OK) return MIXER_FAILED;
  return Finish(TableMixer::GetLineInfo(handle, line, flags));
}

std::uint32_t SimulatedMixer::GetLineControls(MixerHandle handle,
                                              MixerLineControls* controls,
                                              std::uint32_t flags) {
  MixerCall call(MixerOp::GetLineControls, flags);
  call.line_id = controls->dwLineID;
  call.control_type = controls->dwControlType;
  call.c_controls = controls->cControls;
  if (Begin(call) != MIXER_OK) return MIXER_FAILED;
  return Finish(TableMixer::GetLineControls(handle, controls, flags));
}

std::uint32_t SimulatedMixer::GetControlDetails(MixerHandle handle,
                                                MixerControlDetails* details,
                                                std::uint32_t flags) {
  const MixerCall call =
      DetailsCall(MixerOp::GetControlDetails, *details, flags);
  // A planned failure returns before TableMixer runs, so nothing is read or changed.
  if (Begin(call) != MIXER_OK) return MIXER_FAILED;
  return Finish(TableMixer::GetControlDetails(handle, details, flags));
}

std::uint32_t SimulatedMixer::SetControlDetails(
    MixerHandle handle, const MixerControlDetails* details,
    std::uint32_t flags) {
  MixerCall call = DetailsCall(MixerOp::SetControlDetails, *details, flags);
  // The items are recorded whenever the request fits its control, so a
  // trace shows what a refused or failed write asked for.
  TablePlace place;
  const TableControl* control = nullptr;
  // The item count comes from the held control, not from the request; items are recorded before
  // Begin, so a planned failure still shows them.
  if (Resolve(handle, details, &place, &control) != nullptr) {
    call.items.assign(details->paDetails,
                      details->paDetails + ControlOf(place).values.size());
  }
  if (Begin(call) != MIXER_OK) return MIXER_FAILED;
  return Finish(TableMixer::SetControlDetails(handle, details, flags));
}

std::uint32_t SimulatedMixer::Close(MixerHandle handle) {
  if (Begin(MixerCall(MixerOp::Close)) != MIXER_OK) return MIXER_FAILED;
  // Even Close can be planned to fail, in which case TableMixer::Close is not reached.
  return Finish(TableMixer::Close(handle));
}
