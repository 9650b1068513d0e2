#include "mixer/endpoints/endpoint_model.h"

#include <algorithm>
#include <cmath>

#include "mixer/mixer_api.h"

namespace {

constexpr std::size_t MAX_NAME_BYTES = MIXER_LONG_NAME_CHARS - 1;

void BuildDestination(const std::vector<EndpointFacts>& endpoints, Flow flow,
                      EndpointDestination& dest) {
  std::vector<std::string> names(endpoints.size());
  for (std::size_t i = 0; i < endpoints.size(); ++i) {
    if (endpoints[i].flow != flow) continue;
    // An endpoint without a friendly name is known by its identifier.
    const EndpointFacts& e = endpoints[i];
    names[i] = LineNameFromUtf8(e.name.empty() ? e.id : e.name);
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
  for (Flow flow : {Flow::kPlayback, Flow::kRecording}) {
    EndpointDestination& dest = model.destinations[DestinationOf(flow)];
    dest.name = ENDPOINT_DESTINATION_NAMES[DestinationOf(flow)];
    BuildDestination(endpoints, flow, dest);
  }
  return model;
}

std::string LineNameFromUtf8(const std::string& name) {
  if (name.size() <= MAX_NAME_BYTES) return name;
  std::size_t end = MAX_NAME_BYTES;
  // Back to the first byte of the character that would be cut.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
    --end;
  }
  return name.substr(0, end);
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
