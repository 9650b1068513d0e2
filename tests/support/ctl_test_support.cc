/*
 * Test helpers that drive a mixer through the seam. ChangeEveryControl reads the device state with
 * ReadDeviceState, then opens device 0 itself and writes a new value to each volume, mute and
 * selection list it found. StateText renders that same state as list text, and ApplyText loads
 * settings text into a table and applies it, with both steps reporting to the TestNotices
 * recorder.
 */
#include "support/ctl_test_support.h"

#include <algorithm>
#include <memory>

#include "ctl/device_state.h"
#include "ctl/list_mixer.h"
#include "mixer/apply_settings.h"
#include "mixer/control_values.h"
#include "mixer/mixer_codes.h"
#include "settings/load_settings.h"
#include "support/show_error_recorder.h"

namespace {

bool Write(MixerApi& mixer, MixerHandle device, const ControlState& control,
           std::vector<std::uint32_t> items) {
  MixerControlDetails details;
  // No write is made when FillDetailsRecord refuses the items, and the details target the handle
  // opened by the caller, hence MIXER_OBJECTF_HMIXER.
  return FillDetailsRecord(control.control, items.data(),
                           static_cast<std::uint32_t>(items.size()), details) &&
         mixer.SetControlDetails(device, &details, MIXER_OBJECTF_HMIXER) ==
             MIXER_OK;
}

bool ChangeLine(MixerApi& mixer, MixerHandle device, const LineState& line) {
  bool ok = true;
  if (line.volume.present) {
    // Adding 20000 modulo 65536 always yields another value, e.g. 50000 becomes 4464; only the
    // first item is written.
    ok &= Write(mixer, device, line.volume,
                {(line.volume.items[0] + 20000) % 65536});
  }
  if (line.mute.present) {
    ok &= Write(mixer, device, line.mute, {line.mute.items[0] == 0 ? 1u : 0u});
  }
  return ok;
}

}  // namespace

bool ChangeEveryControl(MixerApi& mixer) {
  DeviceState state;
  std::string error;
  if (!ReadDeviceState(mixer, state, error)) return false;
  MixerHandle device = 0;
  // With no devices, Open is never asked for index 0.
  if (mixer.GetNumDevs() == 0 || mixer.Open(0, &device) != MIXER_OK) {
    return false;
  }
  bool ok = true;
  for (const DestinationState& dest : state.destinations) {
    ok &= ChangeLine(mixer, device, dest.line);
    for (const LineState& source : dest.sources) {
      ok &= ChangeLine(mixer, device, source);
    }
    if (dest.multiple_list.present) {
      std::vector<std::uint32_t> items = dest.multiple_list.items;
      for (std::uint32_t& item : items) item = item == 0 ? 1 : 0;
      ok &= Write(mixer, device, dest.multiple_list, items);
    } else if (dest.single_list.present) {
      std::vector<std::uint32_t> items = dest.single_list.items;
      // Index of the first item equal to 1, or the size when none is; the next index wraps, so
      // {0,1,0} becomes {0,0,1}.
      const auto selected = static_cast<std::size_t>(
          std::find(items.begin(), items.end(), 1u) - items.begin());
      std::fill(items.begin(), items.end(), 0u);
      items[(selected + 1) % items.size()] = 1;
      ok &= Write(mixer, device, dest.single_list, items);
      if (dest.communications_list.present && items.size() > 1) {
        // Another device for calls than the new default, which the write
        // above made the one for calls as well.
        std::rotate(items.begin(), items.end() - 1, items.end());
        // Moving the last item to the front selects the item before the new one: {0,0,1} becomes
        // {1,0,0}.
        ok &= Write(mixer, device, dest.communications_list, items);
      }
    }
  }
  // Close is the left operand, so the device is closed even when a write failed.
  return mixer.Close(device) == MIXER_OK && ok;
}

std::string StateText(MixerApi& mixer) {
  DeviceState state;
  std::string error;
  if (!ReadDeviceState(mixer, state, error)) return "error: " + error;
  return ListMixer(state);
}

int ApplyText(MixerApi& mixer, const std::string& text) {
  auto table = std::make_unique<SettingsTable>();
  MemoryBytes bytes(text.data(), text.size());
  LoadSettingsFrom(bytes, *table, TestNotices());
  // Only a fatal walk gives status 1; every other result gives 0.
  return ApplySettings(mixer, *table, TestNotices()) == WalkResult::kFatal ? 1
                                                                           : 0;
}
