#include "ctl/device_state.h"

#include <algorithm>
#include <cstring>

#include "mixer/mixer_codes.h"
#include "mixer/set_line_controls.h"

const ControlState* DestinationState::list() const {
  if (multiple_list.present) return &multiple_list;
  if (single_list.present) return &single_list;
  return nullptr;
}

bool DestinationState::selected(std::size_t index) const {
  const ControlState* items = list();
  return items != nullptr && index < items->items.size() &&
         items->items[index] != 0;
}

namespace {

// A line's name as the device gives it, never read past its buffer.
std::string NameOf(const MixerLine& line) {
  const void* end = std::memchr(line.szName, '\0', sizeof line.szName);
  return std::string(
      line.szName, end != nullptr ? static_cast<const char*>(end) - line.szName
                                  : sizeof line.szName);
}

class Reader {
 public:
  Reader(MixerApi& mixer, std::string& error) : mixer_(mixer), error_(error) {}

  bool Open() {
    if (mixer_.GetNumDevs() == 0) return Fail("there is no mixer device");
    if (mixer_.Open(0, &device_) != MIXER_OK) {
      return Fail("mixer device 0 cannot be opened");
    }
    open_ = true;
    return true;
  }

  bool Close() {
    if (!open_) return true;
    open_ = false;
    return mixer_.Close(device_) == MIXER_OK ||
           Fail("mixer device 0 cannot be closed");
  }

  bool Read(DeviceState& state) {
    MixerCaps caps;
    if (mixer_.GetDevCaps(device_, &caps) != MIXER_OK) {
      return Fail("mixer device 0 cannot be described");
    }
    for (std::uint32_t d = 0; d < caps.cDestinations; ++d) {
      DestinationState dest;
      MixerLine line;
      line.dwDestination = d;
      if (mixer_.GetLineInfo(device_, &line,
                             MIXER_OBJECTF_HMIXER |
                                 MIXER_GETLINEINFOF_DESTINATION) != MIXER_OK) {
        return Fail("destination " + std::to_string(d) + " cannot be queried");
      }
      if (!ReadLine(line, dest.line) ||
          !ReadControl(line, MIXERCONTROL_CONTROLTYPE_MIXER,
                       dest.multiple_list) ||
          !ReadControl(line, MIXERCONTROL_CONTROLTYPE_MUX, dest.single_list)) {
        return false;
      }
      for (std::uint32_t s = 0; s < line.cConnections; ++s) {
        MixerLine source;
        source.dwDestination = d;
        source.dwSource = s;
        if (mixer_.GetLineInfo(device_, &source, MIXER_GETLINEINFOF_SOURCE) !=
            MIXER_OK) {
          return Fail("source " + std::to_string(s) + " of destination " +
                      std::to_string(d) + " cannot be queried");
        }
        dest.sources.emplace_back();
        if (!ReadLine(source, dest.sources.back())) return false;
      }
      state.destinations.push_back(std::move(dest));
    }
    return true;
  }

 private:
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }

  bool ReadLine(const MixerLine& line, LineState& state) {
    state.name = NameOf(line);
    state.line_id = line.dwLineID;
    state.c_controls = line.cControls;
    return ReadControl(line, MIXERCONTROL_CONTROLTYPE_VOLUME, state.volume) &&
           ReadControl(line, MIXERCONTROL_CONTROLTYPE_MUTE, state.mute);
  }

  // A line without a control of `type` is no failure: `control` stays
  // absent. A control that is there but cannot be read is one.
  bool ReadControl(const MixerLine& line, std::uint32_t type,
                   ControlState& control) {
    MixerLineControls lookup;
    lookup.dwLineID = line.dwLineID;
    lookup.dwControlType = type;
    lookup.cControls = line.cControls;
    if (mixer_.GetLineControls(
            device_, &lookup,
            MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
        MIXER_OK) {
      return true;
    }
    const std::string what =
        "a control of line \"" + NameOf(line) + "\" cannot be read";
    const std::uint32_t count =
        std::max<std::uint32_t>(1, lookup.control.cMultipleItems);
    if (count > MAX_CONTROL_ITEMS) return Fail(what);
    control.items.assign(count, 0);
    MixerControlDetails details;
    details.dwControlID = lookup.control.dwControlID;
    details.cChannels = 1;
    details.cMultipleItems = lookup.control.cMultipleItems;
    details.cbDetails = sizeof(std::uint32_t);
    details.paDetails = control.items.data();
    if (mixer_.GetControlDetails(
            device_, &details,
            MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MIXER_OK) {
      return Fail(what);
    }
    control.present = true;
    control.control = lookup.control;
    return true;
  }

  MixerApi& mixer_;
  std::string& error_;
  MixerHandle device_ = 0;
  bool open_ = false;
};

}  // namespace

bool ReadDeviceState(MixerApi& mixer, DeviceState& state, std::string& error) {
  Reader reader(mixer, error);
  if (!reader.Open()) return false;
  const bool read = reader.Read(state);
  const bool closed = reader.Close();
  return read && closed;
}
