/*
 * Checks where a route name is split, and that names with no spaced arrow, or with an empty side,
 * are refused.
 */
#include "settings/route_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SplitRoute, TheLastArrowSplitsANameWithTwoParts) {
  struct Case {
    const char* name;
    bool split;
    const char* line;
    const char* target;
  };
  const Case cases[] = {
      {"Player > Headset (2)", true, "Player", "Headset (2)"},
      {"A > B > Headset", true, "A > B", "Headset"},
      {"Player>Headset", false, "", ""},
      {" > Headset", false, "", ""},
      {"Player > ", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouteName route;
    ASSERT_EQ(SplitRoute(c.name, &route), c.split);
    // The parts of a refused name are not compared, since that case gives no texts to compare them
    // with.
    if (!c.split) continue;
    EXPECT_EQ(std::string(route.line), c.line);
    EXPECT_EQ(std::string(route.target), c.target);
  }
}

}  // namespace
