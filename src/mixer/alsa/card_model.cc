#include "mixer/alsa/card_model.h"

#include <algorithm>
#include <cstddef>

#include "mixer/mixer_api.h"

namespace {

// The element that gets the capture gain of the card, and that stands as the
// recording destination line.
constexpr const char* CAPTURE_NAME = "Capture";

// Elements that, in this order, are taken as the playback destination line.
constexpr const char* PLAYBACK_LINE_NAMES[] = {"Master", "Headphone", "Speaker",
                                               "PCM", "Front"};

bool HasPlayback(const ElementFacts& e) {
  return e.playback_volume || e.playback_switch;
}

bool IsCaptureName(const ElementFacts& e) { return e.name == CAPTURE_NAME; }

ModelLine PlaybackLine(const std::vector<ElementFacts>& elements, int i) {
  const ElementFacts& e = elements[static_cast<std::size_t>(i)];
  ModelLine line;
  line.name = LineName(e.name, e.index);
  if (e.playback_volume) line.volume = {i, Direction::kPlayback};
  if (e.playback_switch) line.mute = {i, Direction::kPlayback};
  return line;
}

ModelDestination BuildPlayback(const std::vector<ElementFacts>& elements) {
  std::vector<int> candidates;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (HasPlayback(elements[i]) && !IsCaptureName(elements[i])) {
      candidates.push_back(static_cast<int>(i));
    }
  }
  int chosen = -1;
  for (const char* name : PLAYBACK_LINE_NAMES) {
    for (int i : candidates) {
      if (elements[static_cast<std::size_t>(i)].name == name) {
        chosen = i;
        break;
      }
    }
    if (chosen >= 0) break;
  }
  if (chosen < 0 && !candidates.empty()) chosen = candidates.front();

  ModelDestination playback;
  if (chosen < 0) {
    // A card that cannot play still has its playback destination, so that
    // the recording one keeps its place (and its section) as destination 1.
    playback.line.name = "Master";
    return playback;
  }
  playback.line = PlaybackLine(elements, chosen);
  for (int i : candidates) {
    if (i != chosen) playback.sources.push_back(PlaybackLine(elements, i));
  }
  return playback;
}

// True when the recording destination exists; fills `recording`.
bool BuildRecording(const std::vector<ElementFacts>& elements,
                    ModelDestination& recording) {
  int capture = -1;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (IsCaptureName(elements[i])) {
      capture = static_cast<int>(i);
      break;
    }
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].capture_switch && static_cast<int>(i) != capture) {
      recording.list_elements.push_back(static_cast<int>(i));
    }
  }
  if (recording.list_elements.empty()) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (elements[i].capture_enum && !elements[i].enum_items.empty()) {
        recording.list_enum = static_cast<int>(i);
        break;
      }
    }
  }
  if (capture < 0 && recording.list_elements.empty() &&
      recording.list_enum < 0) {
    return false;
  }

  // The gain at which a source without a capture volume of its own is
  // recorded.
  ElementControl capture_gain;
  if (capture >= 0) {
    const ElementFacts& c = elements[static_cast<std::size_t>(capture)];
    recording.line.name = LineName(c.name, c.index);
    if (c.capture_volume) capture_gain = {capture, Direction::kCapture};
    recording.line.volume = capture_gain;
    if (c.capture_switch) recording.line.mute = {capture, Direction::kCapture};
  } else {
    recording.line.name = CAPTURE_NAME;
  }

  if (recording.list_enum >= 0) {
    const ElementFacts& e =
        elements[static_cast<std::size_t>(recording.list_enum)];
    for (const std::string& item : e.enum_items) {
      ModelLine source;
      source.name = item.substr(0, MIXER_LONG_NAME_CHARS - 1);
      source.volume = capture_gain;
      recording.sources.push_back(source);
    }
    recording.list = ListKind::kSingle;
    return true;
  }

  bool exclusive = !recording.list_elements.empty();
  const int group =
      exclusive ? elements[static_cast<std::size_t>(recording.list_elements[0])]
                      .capture_group
                : 0;
  for (int i : recording.list_elements) {
    const ElementFacts& e = elements[static_cast<std::size_t>(i)];
    if (!e.capture_switch_exclusive || e.capture_group != group) {
      exclusive = false;
    }
    ModelLine source;
    source.name = LineName(e.name, e.index);
    source.volume = e.capture_volume ? ElementControl{i, Direction::kCapture}
                                     : capture_gain;
    recording.sources.push_back(source);
  }
  if (!recording.list_elements.empty()) {
    recording.list = exclusive ? ListKind::kSingle : ListKind::kMultiple;
  }
  return true;
}

}  // namespace

std::string LineName(const std::string& name, unsigned index) {
  std::string line = name;
  if (index > 0) line += "," + std::to_string(index);
  if (line.size() > MIXER_LONG_NAME_CHARS - 1) {
    line.resize(MIXER_LONG_NAME_CHARS - 1);
  }
  return line;
}

CardModel BuildCardModel(const std::vector<ElementFacts>& elements) {
  CardModel model;
  model.destinations.push_back(BuildPlayback(elements));
  ModelDestination recording;
  if (BuildRecording(elements, recording)) {
    model.destinations.push_back(recording);
  }
  return model;
}

namespace {

// An element's range may span the whole of a 64-bit long, and a level times
// such a range needs 80 bits: the scale is worked out in 128 bits, where no
// step can overflow, and every result lies within [min, max].
__extension__ using Wide = unsigned __int128;

// max - min, which fits an unsigned 64-bit value whatever the two are.
std::uint64_t Span(long min, long max) {
  return static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min);
}

}  // namespace

bool LevelToRaw(std::uint32_t level, long min, long max, long* raw) {
  if (level > MAX_LEVEL) return false;
  if (max <= min) {
    *raw = min;
    return true;
  }
  const Wide offset =
      (Wide{level} * Span(min, max) + MAX_LEVEL / 2) / MAX_LEVEL;
  // offset <= max - min: min + offset, taken back to a long, is exact.
  *raw = static_cast<long>(static_cast<std::uint64_t>(min) +
                           static_cast<std::uint64_t>(offset));
  return true;
}

std::uint32_t RawToLevel(long raw, long min, long max) {
  if (max <= min) return 0;
  raw = std::clamp(raw, min, max);
  const std::uint64_t span = Span(min, max);
  const Wide offset = Span(min, raw);
  return static_cast<std::uint32_t>((offset * MAX_LEVEL + span / 2) / span);
}
