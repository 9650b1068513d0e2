// The rule of a single-select list: exactly one of its items is selected
// (nonzero). The mixers refuse a write that breaks it, and kelvaronctl
// refuses to save a state that breaks it.
#ifndef KELVARON_MIXER_SINGLE_SELECT_H_
#define KELVARON_MIXER_SINGLE_SELECT_H_

#include <cstddef>
#include <cstdint>

// The number of selected items among `count`; `*first` is the index of the
// first of them (`count` when there is none).
inline std::size_t SelectedItems(const std::uint32_t* items, std::size_t count,
                                 std::size_t* first) {
  std::size_t selected = 0;
  *first = count;
  for (std::size_t i = 0; i < count; ++i) {
    if (items[i] == 0) continue;
    if (selected++ == 0) *first = i;
  }
  return selected;
}

// True when exactly one item is selected; `*chosen` is its index.
inline bool OneSelected(const std::uint32_t* items, std::size_t count,
                        std::size_t* chosen) {
  return SelectedItems(items, count, chosen) == 1;
}

#endif  // KELVARON_MIXER_SINGLE_SELECT_H_
