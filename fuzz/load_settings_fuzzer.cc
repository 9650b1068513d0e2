// Loads arbitrary bytes as a settings file and applies the table to a small
// simulated card; checks that the table holds together.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "mixer/apply_settings.h"
#include "mixer/simulated/simulated_mixer.h"
#include "notice/show_error.h"
#include "settings/load_settings.h"

namespace {

// Installed at the top of each run as the notice presenter, so notices from loading and applying
// are dropped.
void IgnoreNotice(const char*) {}

void Check(bool condition) {
  if (!condition) std::abort();
}

// Each stored name and level must end in a NUL within its buffer so it reads as a C string, and
// each count and mode must stay within the table's limits.
void CheckTable(const SettingsTable& table) {
  for (const SettingsSection& section : table.sections) {
    Check(section.count >= 0 && section.count <= MAX_ENTRIES);
    for (int k = 0; k < section.count; ++k) {
      const LineEntry& entry = section.entries[k];
      Check(std::memchr(entry.name, '\0', NAME_SIZE) != nullptr);
      Check(std::memchr(entry.level, '\0', LEVEL_SIZE) != nullptr);
      Check(entry.mode == MODE_NONE || entry.mode == MODE_MUTE ||
            entry.mode == MODE_SELECT);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  SetNoticePresenter(IgnoreNotice);
  auto table = std::make_unique<SettingsTable>();
  MemoryBytes bytes(data, size);
  LoadSettingsFrom(bytes, *table);
  CheckTable(*table);

  SimulatedMixer mixer;
  // The same small card is used every run, so only the file varies. It has two destinations with
  // two sources each, one source nameless, and a two-item list on each destination.
  mixer.AddDestination("Speakers", {Volume(0), Mute(0), MixerList({0, 0})});
  mixer.AddSource(0, "Wave", {Volume(0), Mute(0)});
  mixer.AddSource(0, "", {Volume(0)});
  mixer.AddDestination("Recording", {Volume(0), MuxList({0, 0})});
  mixer.AddSource(1, "Mic", {Volume(0), Mute(0)});
  mixer.AddSource(1, "Line In", {Volume(0)});
  // The walk must report WALK_DONE for any table the loader stored.
  Check(ApplySettings(mixer, *table) == WALK_DONE);
  return 0;
}
