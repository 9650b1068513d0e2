#include <locale.h>
#include <wchar.h>

#include <cwchar>

#include "ctl/display_width.h"

namespace {

// A UTF-8 locale for this thread while the width is counted, whatever the
// program's locale: the names are UTF-8 whatever the user's locale is.
class Utf8Locale {
 public:
  Utf8Locale() {
    static const locale_t utf8 =
        newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 != static_cast<locale_t>(nullptr)) previous_ = uselocale(utf8);
  }
  ~Utf8Locale() {
    if (previous_ != static_cast<locale_t>(nullptr)) uselocale(previous_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

  bool ready() const { return previous_ != static_cast<locale_t>(nullptr); }

 private:
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

}  // namespace

std::size_t DisplayWidth(const std::string& text) {
  const Utf8Locale locale;
  if (!locale.ready()) return text.size();  // no UTF-8 locale: a byte each
  std::size_t width = 0;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < text.size();) {
    wchar_t c = 0;
    const std::size_t length =
        std::mbrtowc(&c, text.data() + at, text.size() - at, &state);
    if (length == static_cast<std::size_t>(-1) ||
        length == static_cast<std::size_t>(-2)) {
      ++width;
      ++at;
      state = std::mbstate_t{};
      continue;
    }
    // A character wcwidth cannot place (unassigned, or a control) is shown
    // as one column by terminals.
    const int columns = wcwidth(c);
    width += columns < 0 ? 1 : static_cast<std::size_t>(columns);
    at += length == 0 ? 1 : length;
  }
  return width;
}
