#include <windows.h>

#include <vector>

#include "ctl/display_width.h"

// Windows has no wcwidth: the system's character types tell the width. A
// full-width or ideographic character takes two columns; a combining mark
// (non-spacing and no letter: the types mark a letter that carries an
// accent, such as "ö", non-spacing too) and the second half of a surrogate
// pair none; any other character one.
std::size_t DisplayWidth(const std::string& text) {
  if (text.empty()) return 0;
  const int size = static_cast<int>(text.size());
  // Bytes that are no UTF-8 become U+FFFD, one column each.
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (units <= 0) return text.size();
  std::vector<wchar_t> wide(static_cast<std::size_t>(units));
  std::vector<WORD> types(wide.size());
  if (MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units) !=
          units ||
      !GetStringTypeW(CT_CTYPE3, wide.data(), units, types.data())) {
    return text.size();
  }
  std::size_t width = 0;
  for (const WORD type : types) {
    if ((type & C3_LOWSURROGATE) != 0 ||
        (type & (C3_NONSPACING | C3_ALPHA)) == C3_NONSPACING) {
      continue;
    }
    width += (type & (C3_FULLWIDTH | C3_IDEOGRAPH)) != 0 ? 2 : 1;
  }
  return width;
}
