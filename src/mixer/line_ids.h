// Identifiers for backends that present a device as a table of
// destinations and sources of their own (ALSA, the audio endpoints): how a
// line and a control are numbered.
#ifndef KELVARON_MIXER_LINE_IDS_H_
#define KELVARON_MIXER_LINE_IDS_H_

#include <cstddef>
#include <cstdint>

#include "mixer/mixer_api.h"
#include "mixer/mixer_codes.h"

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
  KIND_ROUTE = 3,  // a program's route list
  CONTROL_KINDS = 4
};

// The slot a GetLineInfo query asks for on a destination with `sources`
// source lines: 0 for the destination line, s + 1 for source s. False when
// the query is neither kind, or the source does not exist.
inline bool SlotOfQuery(const MixerLine& line, std::uint32_t flags,
                        std::size_t sources, std::uint32_t* slot) {
  const std::uint32_t query = flags & QUERY_MASK;
  if (query == MIXER_GETLINEINFOF_DESTINATION) {
    *slot = 0;
    return true;
  }
  if (query != MIXER_GETLINEINFOF_SOURCE || line.dwSource >= sources) {
    return false;
  }
  *slot = line.dwSource + 1;
  return true;
}

#endif  // KELVARON_MIXER_LINE_IDS_H_
