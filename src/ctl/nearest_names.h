// The names closest to a misspelt one, for a hint.
#ifndef KELVARON_CTL_NEAREST_NAMES_H_
#define KELVARON_CTL_NEAREST_NAMES_H_

#include <cstddef>
#include <string>
#include <vector>

// The edit distance (insertions, deletions, substitutions of bytes), with a
// change of letter case alone counted as half a step so that "master" is
// nearer "Master" than "Mister" is. In half steps.
std::size_t NameDistance(const std::string& a, const std::string& b);

// Up to `count` of `names`, nearest to `name` first (ties in their order).
std::vector<std::string> NearestNames(const std::string& name,
                                      const std::vector<std::string>& names,
                                      std::size_t count);

// Whether `name` is `present` but for letter case, white space, or a slip
// of a byte or two (no more than a third of the name): what a user who
// meant `present` may well have typed.
bool NearlySpells(const std::string& name, const std::string& present);

#endif  // KELVARON_CTL_NEAREST_NAMES_H_
