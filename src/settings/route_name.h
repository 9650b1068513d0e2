// A name line that sends a program to a device: "PROGRAM > DEVICE". The last
// " > " of the line splits it, so a program whose own name holds " > " can
// still be sent; a name that some line has whole is that line's, and is
// never split.
#ifndef KELVARON_SETTINGS_ROUTE_NAME_H_
#define KELVARON_SETTINGS_ROUTE_NAME_H_

#include <string_view>

struct RouteName {
  std::string_view line;    // what is sent: a line's name
  std::string_view target;  // where: a playback device's name
};

// The two parts of `name`; false when it holds no " > ", or either part
// would be empty. The parts point into `name`.
bool SplitRoute(std::string_view name, RouteName* route);

#endif  // KELVARON_SETTINGS_ROUTE_NAME_H_
