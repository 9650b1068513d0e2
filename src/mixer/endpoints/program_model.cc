/*
 * Groups streams into one line per program name, taking each name from LineOfStream so that a
 * stream is named the same in both; the std::map orders lines by name in byte order, and each
 * line's indexes stay in stream order.
 */
#include "mixer/endpoints/program_model.h"

#include <map>

std::vector<ProgramLine> BuildProgramLines(
    const std::vector<StreamFacts>& streams) {
  std::map<std::string, std::vector<std::size_t>> by_name;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    std::string name = LineOfStream(streams[i]).name;
    if (!name.empty()) by_name[std::move(name)].push_back(i);
  }
  std::vector<ProgramLine> lines;
  for (auto& [name, indexes] : by_name) {
    // Names past the cap are dropped, not merged into another line.
    if (lines.size() == MAX_PROGRAM_LINES) break;
    lines.push_back({name, std::move(indexes)});
  }
  return lines;
}

EndpointLine LineOfStream(const StreamFacts& stream) {
  EndpointLine line;
  line.flow = stream.flow;
  line.destination = ProgramsDestinationOf(stream.flow);
  line.id = stream.id;
  const bool system_sounds =
      stream.system_sounds && stream.flow == Flow::kPlayback;
  line.name = LineNameOf(system_sounds ? SYSTEM_SOUNDS_LINE : stream.program);
  return line;
}
