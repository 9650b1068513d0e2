/*
 * Ranks candidate names by an edit distance that counts a change of letter case as half a step,
 * and judges whether a typed name is close enough to a present one. NameDistance keeps one row of
 * the edit table at a time, in half steps. NearestNames sorts candidates by that distance, and
 * NearlySpells uses it after folding away case and white space.
 */
#include "ctl/nearest_names.h"

#include <algorithm>
#include <cctype>
#include <numeric>

std::size_t NameDistance(const std::string& a, const std::string& b) {
  auto lower = [](char c) {
    return std::tolower(static_cast<unsigned char>(c));
  };
  // Costs in half steps: 2 for an edit, 1 for a change of case.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = 2 * j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Before row[0] is overwritten it holds the previous row's column 0, which is the diagonal for
    // j = 1.
    std::size_t diagonal = row[0];
    row[0] = 2 * i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const char x = a[i - 1];
      const char y = b[j - 1];
      // For "Mister" against "master", M/m costs 1 and i/a costs 2, so the result is 3, while
      // "Master" against "master" is 1.
      const std::size_t substitute = diagonal + (x == y                 ? 0
                                                 : lower(x) == lower(y) ? 1
                                                                        : 2);
      // The previous row's value at j is kept as the next column's diagonal before row[j] is
      // overwritten.
      diagonal = row[j];
      // row[j] + 2 drops a byte of a, and row[j - 1] + 2 adds a byte of b.
      row[j] = std::min({substitute, row[j] + 2, row[j - 1] + 2});
    }
  }
  return row[b.size()];
}

std::vector<std::string> NearestNames(const std::string& name,
                                      const std::vector<std::string>& names,
                                      std::size_t count) {
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<std::size_t> distance(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    distance[i] = NameDistance(name, names[i]);
  }
  // A stable sort keeps tied names in their input order.
  std::stable_sort(
      order.begin(), order.end(),
      [&](std::size_t x, std::size_t y) { return distance[x] < distance[y]; });
  std::vector<std::string> nearest;
  for (std::size_t i : order) {
    // With a count of 0 this stops at once and the result is empty.
    if (nearest.size() == count) break;
    // Duplicate names are skipped, so count limits distinct names.
    if (std::find(nearest.begin(), nearest.end(), names[i]) == nearest.end()) {
      nearest.push_back(names[i]);
    }
  }
  return nearest;
}

bool NearlySpells(const std::string& name, const std::string& present) {
  // Letters in one case, runs of white space as one blank, none at the ends.
  const auto folded = [](const std::string& text) {
    std::string out;
    for (const char c : text) {
      if (std::isspace(static_cast<unsigned char>(c))) {
        // Leading blanks are dropped because out is still empty, and each run of white space
        // collapses to one space.
        if (!out.empty() && out.back() != ' ') out += ' ';
      } else {
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  };
  const std::string a = folded(name);
  const std::string b = folded(present);
  if (a == b) return true;
  // In whole edits, now that case is folded.
  const std::size_t edits = NameDistance(a, b) / 2;
  // For "volme" and "volume" there is 1 edit, and 3 ≤ 5 is true; an empty folded name matches only
  // an equal one.
  return edits <= 2 && 3 * edits <= std::min(a.size(), b.size());
}
