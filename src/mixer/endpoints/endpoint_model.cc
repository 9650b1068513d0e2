#include "mixer/endpoints/endpoint_model.h"

#include <algorithm>
#include <cmath>

#include "mixer/mixer_api.h"

namespace {

constexpr std::size_t MAX_NAME_BYTES = MIXER_LONG_NAME_CHARS - 1;
constexpr char32_t REPLACEMENT = 0xFFFD;

// The code point starting at `name[i]`; advances `i` past it.
char32_t NextCodePoint(const std::u16string& name, std::size_t& i) {
  const char32_t unit = name[i++];
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && i < name.size() && name[i] >= 0xDC00 &&
      name[i] <= 0xDFFF) {
    const char32_t low = name[i++];
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  return REPLACEMENT;  // a lone surrogate
}

void AppendUtf8(char32_t c, std::string& out) {
  auto byte = [&out](char32_t b) { out.push_back(static_cast<char>(b)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

void BuildDestination(const std::vector<EndpointFacts>& endpoints, Flow flow,
                      EndpointDestination& dest) {
  std::vector<std::string> names(endpoints.size());
  for (std::size_t i = 0; i < endpoints.size(); ++i) {
    if (endpoints[i].flow != flow) continue;
    // An endpoint without a friendly name is known by its identifier.
    const EndpointFacts& e = endpoints[i];
    names[i] = LineNameFromUtf16(e.name.empty() ? e.id : e.name);
    dest.sources.push_back(i);
  }
  // Only the first endpoint that claims to be the default is taken as it.
  const auto first_default =
      std::find_if(dest.sources.begin(), dest.sources.end(),
                   [&](std::size_t i) { return endpoints[i].is_default; });
  const std::size_t chosen =
      first_default == dest.sources.end() ? endpoints.size() : *first_default;
  std::sort(dest.sources.begin(), dest.sources.end(),
            [&](std::size_t a, std::size_t b) {
              if ((a == chosen) != (b == chosen)) return a == chosen;
              if (names[a] != names[b]) return names[a] < names[b];
              if (endpoints[a].id != endpoints[b].id) {
                return endpoints[a].id < endpoints[b].id;
              }
              return a < b;
            });
  for (std::size_t i : dest.sources) dest.source_names.push_back(names[i]);
  dest.selected = chosen < endpoints.size() ? 0 : -1;
}

}  // namespace

EndpointModel BuildEndpointModel(const std::vector<EndpointFacts>& endpoints) {
  EndpointModel model;
  model.destinations[0].name = "Playback";
  model.destinations[1].name = "Recording";
  BuildDestination(endpoints, Flow::kPlayback, model.destinations[0]);
  BuildDestination(endpoints, Flow::kRecording, model.destinations[1]);
  return model;
}

std::string LineNameFromUtf16(const std::u16string& name) {
  std::string out;
  std::string one;
  for (std::size_t i = 0; i < name.size();) {
    one.clear();
    AppendUtf8(NextCodePoint(name, i), one);
    if (out.size() + one.size() > MAX_NAME_BYTES) break;
    out += one;
  }
  return out;
}

bool LevelToScalar(std::uint32_t level, float* scalar) {
  if (level > MAX_LEVEL) return false;
  *scalar = static_cast<float>(level) / static_cast<float>(MAX_LEVEL);
  return true;
}

std::uint32_t ScalarToLevel(float scalar) {
  // NaN fails both comparisons and is taken as 0.
  const float held = scalar > 1.0f ? 1.0f : (scalar >= 0.0f ? scalar : 0.0f);
  return static_cast<std::uint32_t>(
      std::lround(static_cast<double>(held) * MAX_LEVEL));
}
