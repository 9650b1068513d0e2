// Turns arbitrary bytes into the elements of a sound card, maps them to
// destinations and lines, and checks that the mapping holds together: every
// control of a line is one its element has, the selection list has one item
// per source, names fit the line name buffer, and the level scale stays
// within each element's range, rises with the level and reads back within
// one step.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "mixer/alsa/card_model.h"
#include "mixer/mixer_api.h"

namespace {

__extension__ using Int128 = __int128;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Names cards really have, the ones the mapping looks for, and awkward ones.
const char* const kNames[] = {
    "Master", "Headphone", "Speaker", "PCM", "Front",        "Capture",
    "Mic",    "Line",      "CD",      "Mix", "Input Source", "Capture Source",
    "Bass",   "Mono",      "",        "Aux", "Master Mono",  "Beep",
};

std::string ConsumeName(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0: {
      std::string name = data.ConsumeRandomLengthString(80);
      // alsa-lib hands out C strings.
      return name.substr(0, name.find('\0'));
    }
    case 1:
      // Around the 63 bytes a line name holds.
      return std::string(data.ConsumeIntegralInRange<std::size_t>(60, 70), 'n');
    default: return data.PickValueInArray(kNames);
  }
}

unsigned ConsumeIndex(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 7)) {
    case 0: return data.ConsumeIntegral<unsigned>();
    case 1: return data.ConsumeIntegralInRange(1u, 3u);
    default: return 0;
  }
}

ElementFacts ConsumeElement(FuzzedDataProvider& data) {
  ElementFacts e;
  e.name = ConsumeName(data);
  e.index = ConsumeIndex(data);
  e.playback_volume = data.ConsumeBool();
  e.playback_switch = data.ConsumeBool();
  e.capture_volume = data.ConsumeBool();
  e.capture_switch = data.ConsumeBool();
  e.capture_switch_exclusive = e.capture_switch && data.ConsumeBool();
  e.capture_group = data.ConsumeIntegralInRange(0, 2);
  e.capture_enum = data.ConsumeBool();
  if (e.capture_enum) {
    int items = data.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < items; ++i) e.enum_items.push_back(ConsumeName(data));
  }
  return e;
}

const ElementFacts& At(const std::vector<ElementFacts>& elements, int i) {
  Check(i >= 0 && static_cast<std::size_t>(i) < elements.size());
  return elements[static_cast<std::size_t>(i)];
}

// The line's volume and mute are controls that their elements have.
void CheckLine(const std::vector<ElementFacts>& elements,
               const ModelLine& line) {
  Check(line.name.size() < static_cast<std::size_t>(MIXER_LONG_NAME_CHARS));
  if (line.volume.present()) {
    const ElementFacts& e = At(elements, line.volume.element);
    Check(line.volume.direction == Direction::kPlayback ? e.playback_volume
                                                        : e.capture_volume);
  }
  if (line.mute.present()) {
    const ElementFacts& e = At(elements, line.mute.element);
    Check(line.mute.direction == Direction::kPlayback ? e.playback_switch
                                                      : e.capture_switch);
  }
}

bool PlaysBack(const ElementFacts& e) {
  return (e.playback_volume || e.playback_switch) && e.name != "Capture";
}

void CheckModel(const std::vector<ElementFacts>& elements,
                const CardModel& model) {
  Check(model.destinations.size() == 1 || model.destinations.size() == 2);
  for (const ModelDestination& d : model.destinations) {
    CheckLine(elements, d.line);
    for (const ModelLine& source : d.sources) CheckLine(elements, source);
  }

  // Playback: every element that plays is one line, exactly once, and the
  // destination has no selection list.
  const ModelDestination& playback = model.destinations[0];
  Check(playback.list == ListKind::kNone && playback.list_elements.empty() &&
        playback.list_enum < 0);
  std::vector<int> lines_of(elements.size(), 0);
  auto count = [&](const ModelLine& line) {
    int element =
        line.volume.present() ? line.volume.element : line.mute.element;
    if (element >= 0) ++lines_of[static_cast<std::size_t>(element)];
  };
  count(playback.line);
  for (const ModelLine& source : playback.sources) count(source);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    Check(lines_of[i] == (PlaysBack(elements[i]) ? 1 : 0));
  }

  // Recording exists when there is a Capture element or anything to
  // record from.
  int capture = -1;
  bool sources = false;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const ElementFacts& e = elements[i];
    if (e.name == "Capture" && capture < 0) {
      capture = static_cast<int>(i);
    } else if (e.capture_switch || (e.capture_enum && !e.enum_items.empty())) {
      sources = true;
    }
  }
  Check((model.destinations.size() == 2) == (capture >= 0 || sources));
  if (model.destinations.size() < 2) return;
  // Recording: the selection list has one item per source, in order.
  const ModelDestination& recording = model.destinations[1];
  if (recording.list == ListKind::kNone) {
    Check(recording.sources.empty() && recording.list_elements.empty() &&
          recording.list_enum < 0);
    return;
  }
  if (recording.list_enum >= 0) {
    const ElementFacts& e = At(elements, recording.list_enum);
    Check(recording.list == ListKind::kSingle && e.capture_enum &&
          recording.list_elements.empty());
    Check(recording.sources.size() == e.enum_items.size());
    for (std::size_t k = 0; k < e.enum_items.size(); ++k) {
      Check(e.enum_items[k].compare(0, recording.sources[k].name.size(),
                                    recording.sources[k].name) == 0);
    }
    return;
  }
  Check(!recording.list_elements.empty() &&
        recording.sources.size() == recording.list_elements.size());
  bool one_group = true;
  for (std::size_t k = 0; k < recording.list_elements.size(); ++k) {
    const ElementFacts& e = At(elements, recording.list_elements[k]);
    Check(e.capture_switch && recording.list_elements[k] != capture);
    Check(recording.sources[k].name == LineName(e.name, e.index));
    const ElementFacts& first = At(elements, recording.list_elements[0]);
    one_group = one_group && e.capture_switch_exclusive &&
                e.capture_group == first.capture_group;
  }
  Check(recording.list ==
        (one_group ? ListKind::kSingle : ListKind::kMultiple));
}

long ConsumeBound(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0: return data.ConsumeIntegralInRange<long>(-100, 100);
    case 1: return data.ConsumeIntegral<std::int32_t>();
    case 2: return data.ConsumeIntegral<long>();
    default:
      return data.ConsumeBool() ? std::numeric_limits<long>::max() -
                                      data.ConsumeIntegralInRange<long>(0, 9)
                                : std::numeric_limits<long>::min() +
                                      data.ConsumeIntegralInRange<long>(0, 9);
  }
}

Int128 Distance(long a, long b) {
  Int128 d = static_cast<Int128>(a) - b;
  return d < 0 ? -d : d;
}

// The level scale over [min, max] at a few levels and values from the input.
void CheckScale(FuzzedDataProvider& data, long min, long max) {
  long raw = 0;
  if (max <= min) {
    Check(LevelToRaw(data.ConsumeIntegralInRange<std::uint32_t>(0, MAX_LEVEL),
                     min, max, &raw) &&
          raw == min);
    Check(RawToLevel(data.ConsumeIntegral<long>(), min, max) == 0);
    return;
  }
  Check(LevelToRaw(0, min, max, &raw) && raw == min);
  Check(LevelToRaw(MAX_LEVEL, min, max, &raw) && raw == max);
  const Int128 step = (static_cast<Int128>(max) - min) / MAX_LEVEL + 1;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t level =
        data.ConsumeIntegralInRange<std::uint32_t>(0, MAX_LEVEL - 1);
    long low = 0, high = 0;
    Check(LevelToRaw(level, min, max, &low) &&
          LevelToRaw(level + 1, min, max, &high));
    Check(min <= low && low <= high && high <= max);
    Check(Distance(high, low) <= step);
    // The value of a level reads back as a level that writes it again.
    long again = 0;
    Check(LevelToRaw(RawToLevel(low, min, max), min, max, &again) &&
          again == low);

    // Any value, in the range or not, reads as a level whose value is
    // within one step of it (of the range's end, for one outside it).
    long value = data.ConsumeIntegral<long>();
    std::uint32_t read = RawToLevel(value, min, max);
    Check(read <= MAX_LEVEL);
    Check(LevelToRaw(read, min, max, &again));
    long clamped = value < min ? min : value > max ? max : value;
    Check(Distance(again, clamped) <= step);
    // Reading back rises with the value too.
    if (value <= low) Check(read <= RawToLevel(low, min, max));
    if (value >= high) Check(read >= RawToLevel(high, min, max));
  }
  Check(
      !LevelToRaw(data.ConsumeIntegralInRange<std::uint32_t>(
                      MAX_LEVEL + 1, std::numeric_limits<std::uint32_t>::max()),
                  min, max, &raw));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::vector<ElementFacts> elements;
  int count = data.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < count; ++i) {
    if (!elements.empty() && data.ConsumeIntegralInRange(0, 7) == 0) {
      // The same element name again, as cards have (with another index,
      // or the same one).
      ElementFacts copy = ConsumeElement(data);
      copy.name = elements[data.ConsumeIntegralInRange<std::size_t>(
                               0, elements.size() - 1)]
                      .name;
      elements.push_back(copy);
    } else {
      elements.push_back(ConsumeElement(data));
    }
  }
  CheckModel(elements, BuildCardModel(elements));

  // Each element's volume range, as a card reports it.
  for (std::size_t i = 0; i < elements.size() && data.remaining_bytes() > 0;
       ++i) {
    long min = ConsumeBound(data);
    long max = ConsumeBound(data);
    CheckScale(data, min, max);
  }
  return 0;
}
