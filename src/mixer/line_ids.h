// Identifiers for backends that present a device as a table of
// destinations and sources of their own (ALSA, the audio endpoints): how a
// line and a control are numbered, and the result code of a failed call.
#ifndef KELVARON_MIXER_LINE_IDS_H_
#define KELVARON_MIXER_LINE_IDS_H_

#include <cstdint>

constexpr std::uint32_t MIXER_FAILED = 1;

// The query part of the flags; the object-type flag is not needed to tell
// what is asked.
constexpr std::uint32_t QUERY_MASK = 0x0000000Fu;

// Line and control identifiers: line = destination * LINE_STRIDE + slot
// (slot 0 is the destination line, s + 1 its source s); control = line *
// CONTROL_KINDS + kind.
constexpr std::uint32_t LINE_STRIDE = 0x10000u;
enum ControlKind : std::uint32_t {
  KIND_VOLUME = 0,
  KIND_MUTE = 1,
  KIND_LIST = 2,
  CONTROL_KINDS = 3
};

#endif  // KELVARON_MIXER_LINE_IDS_H_
