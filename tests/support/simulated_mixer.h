// An in-memory mixer device for the tests: lines and controls built in a few
// lines, every call recorded with its arguments, and any call made to fail.
// It is strict where a real device is (it is a table mixer, table_mixer.h):
// a call whose handle, indexes, IDs, channel count, item count or item size
// do not fit, or a write that selects other than one item of a single-select
// list, fails and touches nothing.
#ifndef KELVARON_SUPPORT_SIMULATED_MIXER_H_
#define KELVARON_SUPPORT_SIMULATED_MIXER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mixer/mixer_api.h"
#include "mixer/mixer_codes.h"
#include "mixer/table_mixer.h"

// Short names for the tests.
using Items = std::vector<std::uint32_t>;
constexpr std::uint32_t VOLUME_CONTROL = MIXERCONTROL_CONTROLTYPE_VOLUME;
constexpr std::uint32_t MUTE_CONTROL = MIXERCONTROL_CONTROLTYPE_MUTE;
constexpr std::uint32_t MULTI_SELECT_LIST = MIXERCONTROL_CONTROLTYPE_MIXER;
constexpr std::uint32_t SINGLE_SELECT_LIST = MIXERCONTROL_CONTROLTYPE_MUX;
constexpr std::uint32_t COMMUNICATIONS_LIST =
    KELVARON_CONTROLTYPE_COMMUNICATIONS;

enum class MixerOp {
  GetNumDevs,
  Open,
  GetDevCaps,
  GetLineInfo,
  GetLineControls,
  GetControlDetails,
  SetControlDetails,
  Close,
};

struct SimControl {
  std::uint32_t type = 0;
  std::uint32_t cMultipleItems = 0;
  std::vector<std::uint32_t> values;  // max(1, cMultipleItems) items
  std::uint32_t id = 0;               // given by the device
};

SimControl Volume(std::uint32_t value);
SimControl Mute(std::uint32_t value);
// A multiple-select list with these item values.
SimControl MixerList(std::vector<std::uint32_t> items);
// A single-select list with these item values.
SimControl MuxList(std::vector<std::uint32_t> items);
// A communications list with these item values; a write to a MUX list of
// the same line selects the same item in it.
SimControl CommunicationsList(std::vector<std::uint32_t> items);

struct SimLine {
  std::string name;
  std::vector<SimControl> controls;
  std::uint32_t id = 0;    // given by the device
  std::uint32_t kind = 0;  // KELVARON_LINEF_* (mixer_codes.h)
};

// One call as the device saw it. Fields that the operation does not take
// stay 0; `items` holds the values a SetControlDetails call wrote.
struct MixerCall {
  explicit MixerCall(MixerOp o, std::uint32_t f = 0) : op(o), flags(f) {}

  MixerOp op;
  std::uint32_t flags = 0;
  std::uint32_t destination = 0;
  std::uint32_t source = 0;
  std::uint32_t line_id = 0;
  std::uint32_t control_type = 0;
  std::uint32_t c_controls = 0;
  std::uint32_t control_id = 0;
  std::uint32_t c_multiple_items = 0;
  std::uint32_t c_channels = 0;
  std::uint32_t cb_details = 0;
  std::vector<std::uint32_t> items;
  std::uint32_t result = 0;
};

const char* OpName(MixerOp op);

// One line a call, e.g. "GetLineControls line=2 type=VOLUME cControls=2
// flags=80000002 -> 0".
std::string CallText(const MixerCall& call);

class SimulatedMixer : public TableMixer {
 public:
  // Adds a destination line; returns its index.
  int AddDestination(const std::string& name,
                     std::vector<SimControl> controls = {});
  // Adds a source line to destination `dest`; returns its index.
  int AddSource(int dest, const std::string& name,
                std::vector<SimControl> controls = {});

  // Flags the line (source kDestinationLine for the destination line) as
  // mixer_codes.h's KELVARON_LINEF_* say; a line has none until then.
  void SetLineKind(std::size_t dest, std::ptrdiff_t source, std::uint32_t kind);

  void set_device_count(std::uint32_t count) { device_count_ = count; }
  // Makes the `nth` call (from 1) of `op` fail, once.
  void FailNth(MixerOp op, int nth);
  // Makes the `k`-th call (from 1) of any operation fail, once.
  void FailCallNumber(int k);

  // The current items of the control of `type` on a line (source
  // kDestinationLine for the destination line); empty when it has none.
  std::vector<std::uint32_t> Values(std::size_t dest, std::ptrdiff_t source,
                                    std::uint32_t type) const;
  const std::vector<MixerCall>& calls() const { return calls_; }
  // Forgets the calls made so far; FailNth counts from here on.
  void ClearCalls() { calls_.clear(); }
  // Every call made, one CallText line each.
  std::string Trace() const;
  bool is_open() const { return has_open_device(); }

  std::uint32_t GetNumDevs() override;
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

 protected:
  std::unique_ptr<Device> OpenDevice(std::uint32_t device_id) override;
  bool ReadControl(Device& device, const TablePlace& place,
                   std::uint32_t* items) override;
  bool WriteControl(Device& device, const TablePlace& place,
                    const std::uint32_t* items) override;

 private:
  struct Destination {
    SimLine line;
    std::vector<SimLine> sources;
  };

  // Records `call`; returns the failure code if this call is to fail.
  std::uint32_t Begin(MixerCall call);
  std::uint32_t Finish(std::uint32_t result);
  SimControl& ControlOf(const TablePlace& place);
  SimLine MakeLine(const std::string& name, std::vector<SimControl> controls);

  std::vector<Destination> destinations_;
  std::vector<MixerCall> calls_;
  std::uint32_t device_count_ = 1;
  std::uint32_t next_id_ = 1;
  std::vector<std::pair<MixerOp, int>> fail_nth_;
  std::vector<int> fail_call_numbers_;
};

#endif  // KELVARON_SUPPORT_SIMULATED_MIXER_H_
