/*
 * Splits a name at its last " > ", and refuses a name with no arrow or with an empty part on
 * either side.
 */
#include "settings/route_name.h"

bool SplitRoute(std::string_view name, RouteName* route) {
  constexpr std::string_view kArrow = " > ";
  const std::size_t at = name.rfind(kArrow);
  if (at == std::string_view::npos || at == 0 ||
      at + kArrow.size() == name.size()) {
    return false;
  }
  route->line = name.substr(0, at);
  route->target = name.substr(at + kArrow.size());
  return true;
}
