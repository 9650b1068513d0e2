// Loads arbitrary bytes as a settings file and applies the table to a
// simulated mixer whose shape, and which of whose calls fail, also come from
// the input. Checks that the table holds together, that every notice is one
// the user can be told, and, from the mixer's record of calls, that nothing
// is written that the file did not ask for: each write goes to a control of
// a line an entry names, with that entry's level, mute state or selection.
//
// The input: the settings file from the front, the mixer (and whether
// reading the file fails after its last byte) from the back.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mixer/apply_settings.h"
#include "mixer/control_values.h"
#include "notice/notice_reporter.h"
#include "notice/notice_texts.h"
#include "settings/load_settings.h"
#include "support/failing_bytes.h"
#include "support/simulated_mixer.h"

namespace {

// Stops the run on a broken rule, saying which and showing `detail`.
[[noreturn]] void Fail(const char* rule, const std::string& detail) {
  std::fprintf(stderr, "broken: %s\n%s", rule, detail.c_str());
  std::abort();
}

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckTable(const SettingsTable& table) {
  for (const SettingsSection& section : table.sections) {
    Check(section.count >= 0 && section.count <= MAX_ENTRIES);
    for (int k = 0; k < section.count; ++k) {
      const LineEntry& entry = section.entries[k];
      Check(std::memchr(entry.name, '\0', NAME_SIZE) != nullptr);
      Check(std::memchr(entry.level, '\0', LEVEL_SIZE) != nullptr);
      Check(entry.mode == MODE_NONE || entry.mode == MODE_MUTE ||
            entry.mode == MODE_SELECT || entry.mode == MODE_COMMUNICATIONS);
    }
  }
}

// The device as built, with the identifiers the simulated mixer gives out:
// one for each line, then one for each of its controls, in the order they
// are added.
struct ShapeLine {
  std::string name;
  std::vector<SimControl> controls;
};

struct ShapeDestination {
  ShapeLine line;
  std::vector<ShapeLine> sources;
};

// Where a control sits.
struct ControlPlace {
  std::uint32_t type = 0;
  std::uint32_t dest = 0;
  int source = kDestinationLine;
  std::vector<std::uint32_t> values;  // as the device holds them now
};

const char* const kLineNames[] = {"Speakers", "Wave", "Recording", "Mic",
                                  "Line In",  "CD",   "",          "Wave "};

std::string ConsumeLineName(FuzzedDataProvider& data) {
  if (data.ConsumeIntegralInRange(0, 15) == 0) {
    // Longer than the 63 bytes a line name holds.
    return std::string(data.ConsumeIntegralInRange<std::size_t>(62, 66), 'n');
  }
  return data.PickValueInArray(kLineNames);
}

std::vector<std::uint32_t> ConsumeItems(FuzzedDataProvider& data,
                                        std::size_t count) {
  // The input sets the first few; a long list would eat up the file.
  std::vector<std::uint32_t> items(count, 0);
  for (std::size_t i = 0; i < count && i < 8; ++i) {
    items[i] = data.ConsumeBool() ? 1 : 0;
  }
  return items;
}

// A list control of `type` with `count` items. One that reports no items
// still holds one value, as every control does.
SimControl List(FuzzedDataProvider& data, std::uint32_t type,
                std::size_t count) {
  std::vector<std::uint32_t> items = ConsumeItems(data, count);
  SimControl list = type == MULTI_SELECT_LIST    ? MixerList(items)
                    : type == SINGLE_SELECT_LIST ? MuxList(items)
                                                 : CommunicationsList(items);
  if (count == 0) list.values = ConsumeItems(data, 1);
  return list;
}

std::vector<ShapeDestination> StandardShape() {
  return {
      {{"Speakers", {Volume(0), Mute(0), MixerList({0, 0, 0})}},
       {{"Wave", {Volume(0), Mute(0)}}, {"", {Volume(0)}}}},
      {{"Recording", {Volume(0), MuxList({0, 1, 0})}},
       {{"Mic", {Volume(0), Mute(0)}}, {"Line In", {Volume(0)}}}},
  };
}

std::vector<ShapeDestination> ConsumeShape(FuzzedDataProvider& data) {
  // An input without mixer bytes gets a usual card.
  if (!data.ConsumeBool()) return StandardShape();
  std::vector<ShapeDestination> shape(
      data.ConsumeIntegralInRange<std::size_t>(0, 9));
  for (ShapeDestination& d : shape) {
    d.sources.resize(data.ConsumeIntegralInRange<std::size_t>(0, 4));
    d.line.name = ConsumeLineName(data);
    if (data.ConsumeIntegralInRange(0, 7) != 0) {
      d.line.controls.push_back(Volume(0));
    }
    if (data.ConsumeBool()) d.line.controls.push_back(Mute(0));
    // Mostly one item per line (the destination's own and its sources'),
    // sometimes too few or too many, up to more than the writer takes.
    std::size_t items = d.sources.size() + 1;
    if (data.ConsumeIntegralInRange(0, 3) == 0) {
      items = data.PickValueInArray<std::size_t>(
          {0, 1, 2, 3, 6, MAX_CONTROL_ITEMS, MAX_CONTROL_ITEMS + 1});
    }
    const int lists = data.ConsumeIntegralInRange(0, 7);
    if (lists & 1)
      d.line.controls.push_back(List(data, MULTI_SELECT_LIST, items));
    if (lists & 2)
      d.line.controls.push_back(List(data, SINGLE_SELECT_LIST, items));
    if (lists & 4)
      d.line.controls.push_back(List(data, COMMUNICATIONS_LIST, items));
    for (ShapeLine& source : d.sources) {
      source.name = ConsumeLineName(data);
      if (data.ConsumeIntegralInRange(0, 7) != 0) {
        source.controls.push_back(Volume(0));
      }
      if (data.ConsumeBool()) source.controls.push_back(Mute(0));
    }
  }
  return shape;
}

// The name as the device reports it: at most 63 bytes.
bool Reports(const std::string& name, std::string_view entry_name) {
  return std::string_view(name).substr(0, MIXER_LONG_NAME_CHARS - 1) ==
         entry_name;
}

// Which line of its destination each entry of the table goes to: the first
// that bears its name (kDestinationLine for the destination line itself), else
// kNoLine.
constexpr int kNoLine = -2;
using Targets = std::vector<std::vector<int>>;

// The first line of `d` that bears `name`, kDestinationLine for the
// destination line itself, else kNoLine.
int LineNamed(const ShapeDestination& d, std::string_view name) {
  if (Reports(d.line.name, name)) return kDestinationLine;
  for (std::size_t s = 0; s < d.sources.size(); ++s) {
    if (Reports(d.sources[s].name, name)) return static_cast<int>(s);
  }
  return kNoLine;
}

Targets TargetsOf(const SettingsTable& table,
                  const std::vector<ShapeDestination>& shape) {
  Targets targets(shape.size());
  for (std::size_t dest = 0; dest < shape.size() && dest < MAX_SECTIONS;
       ++dest) {
    const ShapeDestination& d = shape[dest];
    const SettingsSection& section = table.sections[dest];
    for (int k = 0; k < section.count; ++k) {
      const char* name = section.entries[k].name;
      // No line here is a program, so "PROGRAM > DEVICE" names no line but
      // one of that whole name.
      targets[dest].push_back(LineNamed(d, name));
    }
  }
  return targets;
}

// The entries of `table` that the walk gives to line `line` of destination
// `dest`.
std::vector<const LineEntry*> EntriesFor(const SettingsTable& table,
                                         const Targets& targets,
                                         std::uint32_t dest, int line) {
  std::vector<const LineEntry*> entries;
  for (std::size_t k = 0; k < targets[dest].size(); ++k) {
    if (targets[dest][k] == line) {
      entries.push_back(&table.sections[dest].entries[k]);
    }
  }
  return entries;
}

bool AllAre(const std::vector<std::uint32_t>& items, std::uint32_t value) {
  return std::all_of(items.begin(), items.end(),
                     [&](std::uint32_t item) { return item == value; });
}

// A write of `items` to `control` is one that some entry asked for.
bool Asked(const SettingsTable& table, const Targets& targets,
           const std::vector<ShapeDestination>& shape,
           const ControlPlace& control,
           const std::vector<std::uint32_t>& items) {
  const ShapeDestination& d = shape[control.dest];
  if (control.type == VOLUME_CONTROL || control.type == MUTE_CONTROL) {
    for (const LineEntry* entry :
         EntriesFor(table, targets, control.dest, control.source)) {
      std::uint32_t wanted = control.type == VOLUME_CONTROL
                                 ? static_cast<std::uint32_t>(LevelOf(*entry))
                                 : (entry->mode == MODE_MUTE ? 1u : 0u);
      if (AllAre(items, wanted)) return true;
    }
    return false;
  }
  // A list of the destination line: item i stands for the line of source
  // i, item 0 also for the destination line itself.
  if (control.source != kDestinationLine) return false;
  for (int line = kDestinationLine; line < static_cast<int>(d.sources.size());
       ++line) {
    std::size_t item =
        line == kDestinationLine ? 0 : static_cast<std::size_t>(line);
    if (item >= items.size()) continue;
    for (const LineEntry* entry :
         EntriesFor(table, targets, control.dest, line)) {
      std::vector<std::uint32_t> wanted;
      if (control.type == MULTI_SELECT_LIST) {
        // This item set or cleared, the others as they were.
        wanted = control.values;
        wanted[item] = entry->mode == MODE_SELECT ? 1 : 0;
      } else {
        // A single-select list is written for "S", a communications list
        // for "C": this item alone.
        const LineMode mode = control.type == SINGLE_SELECT_LIST
                                  ? MODE_SELECT
                                  : MODE_COMMUNICATIONS;
        if (entry->mode != mode) continue;
        wanted.assign(items.size(), 0);
        wanted[item] = 1;
      }
      if (wanted == items) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::vector<ShapeDestination> shape = ConsumeShape(data);
  const bool no_device = data.ConsumeIntegralInRange(0, 31) == 31;
  const int fail_call = data.ConsumeIntegralInRange(0, 120);
  const int fail_op = data.ConsumeIntegralInRange(0, 8);
  const int fail_nth = data.ConsumeIntegralInRange(1, 8);
  // Mostly a file read to its end, sometimes one whose reading fails.
  const bool read_fails = data.ConsumeIntegralInRange(0, 7) == 7;
  const std::vector<std::uint8_t> file =
      data.ConsumeRemainingBytes<std::uint8_t>();

  NoticeCollector notices;
  // One table for every run, emptied each time: a fresh one from the heap
  // costs more than the run itself.
  static auto table = std::make_unique<SettingsTable>();
  *table = SettingsTable{};
  if (read_fails) {
    FailingBytes source(std::string(file.begin(), file.end()));
    LoadSettingsFrom(source, *table, notices);
  } else {
    MemoryBytes source(file.data(), file.size());
    LoadSettingsFrom(source, *table, notices);
  }
  CheckTable(*table);

  SimulatedMixer mixer;
  std::map<std::uint32_t, ControlPlace> controls;
  std::uint32_t next_id = 1;
  auto add = [&](const ShapeLine& line, std::uint32_t dest, int source) {
    ++next_id;  // the line's own
    for (const SimControl& control : line.controls) {
      controls[next_id++] = {control.type, dest, source, control.values};
    }
  };
  for (std::uint32_t dest = 0; dest < shape.size(); ++dest) {
    const ShapeDestination& d = shape[dest];
    mixer.AddDestination(d.line.name, d.line.controls);
    add(d.line, dest, kDestinationLine);
    for (std::size_t s = 0; s < d.sources.size(); ++s) {
      mixer.AddSource(static_cast<int>(dest), d.sources[s].name,
                      d.sources[s].controls);
      add(d.sources[s], dest, static_cast<int>(s));
    }
  }
  if (no_device) mixer.set_device_count(0);
  if (fail_call > 0) mixer.FailCallNumber(fail_call);
  if (fail_op < 8) mixer.FailNth(static_cast<MixerOp>(fail_op), fail_nth);

  const WalkResult result = ApplySettings(mixer, *table, notices);

  for (const std::string& text : notices.notices()) {
    if (std::none_of(std::begin(NOTICE_TEXTS), std::end(NOTICE_TEXTS),
                     [&](const char* known) { return text == known; })) {
      Fail("a notice with an unknown text", text + "\n");
    }
  }
  if (result == WalkResult::kDone && mixer.is_open()) {
    Fail("the device is left open", mixer.Trace());
  }

  int entries = 0;
  for (const SettingsSection& section : table->sections) {
    entries += section.count;
  }
  const Targets targets = TargetsOf(*table, shape);
  int writes = 0;
  for (const MixerCall& call : mixer.calls()) {
    if (call.op != MixerOp::SetControlDetails) continue;
    ++writes;
    auto found = controls.find(call.control_id);
    if (found == controls.end()) Fail("a write to no control", CallText(call));
    ControlPlace& control = found->second;
    // The device keeps the items of a write only when its record fits the
    // control: item count, channels and item size.
    if (call.items.empty()) {
      Fail("a write that does not fit its control", CallText(call));
    }
    if (!Asked(*table, targets, shape, control, call.items)) {
      Fail("a write the file did not ask for",
           CallText(call) + "\nafter\n" + mixer.Trace());
    }
    if (call.result == MIXER_OK) control.values = call.items;
  }
  // Volume, mute and selection: at most three writes for an entry.
  if (writes > 3 * entries) {
    Fail("more writes than the entries ask for", mixer.Trace());
  }
  return 0;
}
