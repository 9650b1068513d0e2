// The mixer operations over a device described as a table: destinations,
// their sources, and the controls of each line, with the identifiers the
// backend gives them. A backend (ALSA, the audio endpoints, the simulated
// device of the tests) opens a device and fills its table, and reads and
// writes the items of one control; everything else is done here, once:
//   - handles: each open device is one handle, the device's own address;
//   - GetDevCaps and GetLineInfo answer from the table, each line's flags
//     (what it is) as the backend declares them in its `kind`;
//   - GetLineControls finds the first control of the asked type on the line
//     of the given identifier;
//   - a details request is checked against its control before the backend
//     sees it: a known control identifier, one channel, 4-byte items, as
//     many items as the control has, and an item buffer; a write to a
//     single-select list (a MUX list, a communications list or a route list)
//     must select exactly one item, and comes to the backend as the item
//     chosen.
#ifndef KELVARON_MIXER_TABLE_MIXER_H_
#define KELVARON_MIXER_TABLE_MIXER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mixer/mixer_api.h"

struct TableControl {
  std::uint32_t id = 0;
  std::uint32_t type = 0;  // MIXERCONTROL_CONTROLTYPE_*
  // cMultipleItems: a request moves max(1, items) items.
  std::uint32_t items = 0;
};

struct TableLine {
  std::string name;
  std::uint32_t id = 0;
  std::vector<TableControl> controls;
  std::uint32_t kind = 0;  // KELVARON_LINEF_* (mixer_codes.h)
};

struct TableDestination {
  TableLine line;
  std::vector<TableLine> sources;
};

struct MixerTable {
  std::vector<TableDestination> destinations;
};

// The source index that stands for a destination's own line.
constexpr std::ptrdiff_t kDestinationLine = -1;

// Where a control sits in the table: controls[index] of the destination's
// line (source kDestinationLine) or of one of its sources.
struct TablePlace {
  std::size_t destination = 0;
  std::ptrdiff_t source = kDestinationLine;
  std::size_t index = 0;
};

// The line at `place` (its index unused) among `destinations`, each of
// which holds its own `line` and its `sources`: the table's, or a backend's
// own description of the same device.
template <typename Destinations>
auto& LineAt(Destinations& destinations, const TablePlace& place) {
  auto& dest = destinations[place.destination];
  return place.source == kDestinationLine
             ? dest.line
             : dest.sources[static_cast<std::size_t>(place.source)];
}

class TableMixer : public MixerApi {
 public:
  // One open device: its table, and what the backend keeps with it (in a
  // class derived from this one).
  struct Device {
    virtual ~Device() = default;
    MixerTable table;
  };

  std::uint32_t Open(std::uint32_t device_id, MixerHandle* handle) override;
  std::uint32_t GetDevCaps(MixerHandle handle, MixerCaps* caps) override;
  std::uint32_t GetLineInfo(MixerHandle handle, MixerLine* line,
                            std::uint32_t flags) override;
  std::uint32_t GetLineControls(MixerHandle handle, MixerLineControls* controls,
                                std::uint32_t flags) override;
  std::uint32_t GetControlDetails(MixerHandle handle,
                                  MixerControlDetails* details,
                                  std::uint32_t flags) override;
  std::uint32_t SetControlDetails(MixerHandle handle,
                                  const MixerControlDetails* details,
                                  std::uint32_t flags) override;
  std::uint32_t Close(MixerHandle handle) override;
  void WriteHeld(MixerHandle handle, NoticeReporter& notices) override;

 protected:
  // Opens device `device_id` and fills its table; nullptr on failure.
  virtual std::unique_ptr<Device> OpenDevice(std::uint32_t device_id) = 0;
  // Reads the max(1, items) items of the control at `place`.
  virtual bool ReadControl(Device& device, const TablePlace& place,
                           std::uint32_t* items) = 0;
  // Writes them. The backend may change the table (a line that now stands
  // for another endpoint); `place` is not used afterwards.
  virtual bool WriteControl(Device& device, const TablePlace& place,
                            const std::uint32_t* items) = 0;
  // Selects item `chosen` of the single-select list at `place` (of either
  // kind), and no other; by default, WriteControl with those items.
  virtual bool SelectItem(Device& device, const TablePlace& place,
                          std::size_t chosen);
  // Writes what the backend held for `device` (mixer_api.h), telling each
  // failure to `notices`; by default nothing is held. Close calls it with
  // the process-wide presenter (show_error.h) for what is still held.
  virtual void WriteHeldOf(Device& /*device*/, NoticeReporter& /*notices*/) {}
  // Lets go of a device that Close took off the open ones.
  virtual void CloseDevice(std::unique_ptr<Device> device) { device.reset(); }

  bool has_open_device() const { return !open_.empty(); }
  // The device of `handle` and the place of the control a details request
  // names, once the request fits that control; nullptr when it does not.
  Device* Resolve(MixerHandle handle, const MixerControlDetails* details,
                  TablePlace* place, const TableControl** control) const;

 private:
  Device* Find(MixerHandle handle) const;

  std::vector<std::unique_ptr<Device>> open_;
};

// The control at `place`.
const TableControl& ControlAt(const MixerTable& table, const TablePlace& place);

#endif  // KELVARON_MIXER_TABLE_MIXER_H_
