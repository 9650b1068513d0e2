/*
 * Gathers the findings of a check as (line, text) items and counts warnings and notices. Warn
 * stops storing ordinary warnings past SHOWN_WARNINGS, while WarnAnyway always stores. Text sorts
 * the items by line and adds a tally of hidden warnings, the net effect and the counts. Add
 * returns an index for Rewrite, and Text reorders items_, so a place is good for Rewrite only
 * until Text is called.
 */
#include "ctl/check_findings.h"

#include <algorithm>

namespace {

// How many warnings a report shows at most.
constexpr int SHOWN_WARNINGS = 1000;

}  // namespace

// A negative or too large section gives nullptr, as does a null device, so callers need only one
// test.
const DestinationState* DestinationIn(const DeviceState* device, int section) {
  if (device == nullptr || section < 0 ||
      static_cast<std::size_t>(section) >= device->destinations.size()) {
    return nullptr;
  }
  return &device->destinations[static_cast<std::size_t>(section)];
}

// Index 0 is the destination's own line and index s + 1 is source s.
std::vector<std::string> LineNames(const DestinationState& dest) {
  std::vector<std::string> names = {dest.line.name};
  for (const LineState& source : dest.sources) names.push_back(source.name);
  return names;
}

// The place is an index into items_, which only Text reorders.
std::size_t CheckFindings::Add(int line, const std::string& text) {
  items_.push_back({line, text});
  return items_.size() - 1;
}

void CheckFindings::Rewrite(std::size_t place, const std::string& text) {
  items_[place].text = text;
}

void CheckFindings::Warn(int line, const std::string& text) {
  ++warnings_;
  // Only ordinary warnings count here, so WarnAnyway ones neither use up the thousand nor get cut.
  // After 1000 Warn calls and 5 WarnAnyway calls, the next Warn gives 1006 - 5 = 1001, which is
  // counted but not stored.
  if (warnings_ - shown_anyway_ > SHOWN_WARNINGS) return;
  Add(line, "warning: " + text);
}

void CheckFindings::WarnAnyway(int line, const std::string& text) {
  ++warnings_;
  ++shown_anyway_;
  Add(line, "warning: " + text);
}

void CheckFindings::Notice(int line, const std::string& text) {
  Add(line, "notice: " + text);
  ++notices_;
}

std::string CheckFindings::Text(const std::string& path,
                                const std::string& net_effect,
                                std::size_t entries) {
  // The sort is stable, so findings on one line keep the order they were added in. Lines of 0 or
  // less sort first and print with no line number.
  std::stable_sort(
      items_.begin(), items_.end(),
      [](const Item& a, const Item& b) { return a.line < b.line; });
  std::string text;
  for (const Item& item : items_) {
    text += path;
    if (item.line > 0) text += ":" + std::to_string(item.line);
    text += ": " + item.text + "\n";
  }
  // With 1003 ordinary warnings, this prints "3 more warnings are not shown".
  if (warnings_ - shown_anyway_ > SHOWN_WARNINGS) {
    text += path + ": " +
            std::to_string(warnings_ - shown_anyway_ - SHOWN_WARNINGS) +
            " more warnings are not shown\n";
  }
  text += path + ": " + net_effect + "\n";
  // The warning count includes the ones that were not shown.
  text += path + ": entries: " + std::to_string(entries) +
          ", warnings: " + std::to_string(warnings_) +
          ", notices: " + std::to_string(notices_) + "\n";
  return text;
}
