/*
 * Picks the mixer for a run from a platform's list of ways. A forced name wins outright. Otherwise
 * each way but the last is reached and asked its device count in order, and the last is the
 * fallback.
 */
#include "mixer/choose_mixer.h"

#include <string>

namespace {

std::string Lower(const char* text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

const MixerWay* ForcedMixerWay(const MixerWay* ways, std::size_t count,
                               const char* forced) {
  if (forced == nullptr) return nullptr;
  const std::string name = Lower(forced);
  for (std::size_t i = 0; i < count; ++i) {
    // The names are kept in lower case, so the lowered text matches whatever case it was given in.
    // An empty `forced` matches no way and so falls through to the unforced choice.
    if (name == ways[i].name) return &ways[i];
  }
  return nullptr;
}

MixerApi& ChooseMixer(const MixerWay* ways, std::size_t count,
                      const char* forced) {
  if (const MixerWay* way = ForcedMixerWay(ways, count, forced)) {
    return way->reach();
  }
  // Stops one short of the end, so the last way is reached but never asked its count.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    MixerApi& mixer = ways[i].reach();
    if (mixer.GetNumDevs() > 0) return mixer;
  }
  return ways[count - 1].reach();
}
