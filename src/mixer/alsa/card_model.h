// How an ALSA card is presented to the core: which simple mixer element
// stands behind which line and control of the destination/source model, and
// how a level of 0..65535 maps onto an element's own volume range.
//
// The model is built from plain facts about the elements, gathered once when
// the device is opened, so the mapping can be read and tested apart from
// alsa-lib.
#ifndef KELVARON_MIXER_ALSA_CARD_MODEL_H_
#define KELVARON_MIXER_ALSA_CARD_MODEL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "mixer/level_scale.h"

// What the model needs to know of one simple mixer element.
struct ElementFacts {
  std::string name;
  unsigned index = 0;
  bool playback_volume = false;
  bool playback_switch = false;
  bool capture_volume = false;
  bool capture_switch = false;
  // The capture switch is one of a group of which only one can be on (how
  // alsa-lib presents the items of a "Capture Source" enumeration).
  bool capture_switch_exclusive = false;
  int capture_group = 0;
  // An enumeration of the capture direction alone ("Input Source"), with
  // its item names.
  bool capture_enum = false;
  std::vector<std::string> enum_items;
};

enum class Direction { kPlayback, kCapture };

// One element's volume or switch in one direction; element -1 when the line
// has no such control.
struct ElementControl {
  int element = -1;
  Direction direction = Direction::kPlayback;
  bool present() const { return element >= 0; }
};

struct ModelLine {
  std::string name;
  ElementControl volume;
  ElementControl mute;  // the switch, inverted: item 1 means switched off
};

// The selection list of a destination, a control of its destination line.
enum class ListKind {
  kNone,
  kMultiple,  // MIXER: each source's capture switch on its own
  kSingle,    // MUX: exactly one source's capture switch on
};

struct ModelDestination {
  ModelLine line;
  std::vector<ModelLine> sources;
  ListKind list = ListKind::kNone;
  // Item i of the list is the capture switch of list_elements[i], or, when
  // list_enum is set, item i of that enumerated element.
  std::vector<int> list_elements;
  int list_enum = -1;
};

struct CardModel {
  std::vector<ModelDestination> destinations;
};

// Destination 0 is playback, destination 1 (when the card can record) is
// recording; element indexes refer to `elements`.
CardModel BuildCardModel(const std::vector<ElementFacts>& elements);

// The line name of an element as `amixer sset` takes it: "Name", or
// "Name,N" for an index above 0; cut to 63 bytes.
std::string LineName(const std::string& name, unsigned index);

// Level scale: 0..MAX_LEVEL spread over [min, max], rounded to nearest.

// The element value for `level`; false (and `raw` untouched) when the level
// is above MAX_LEVEL.
bool LevelToRaw(std::uint32_t level, long min, long max, long* raw);
std::uint32_t RawToLevel(long raw, long min, long max);

#endif  // KELVARON_MIXER_ALSA_CARD_MODEL_H_
