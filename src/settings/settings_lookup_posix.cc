// The places of the settings file on Linux: the XDG base directories of the
// process's environment.
#include <sys/stat.h>

#include <cstdlib>

#include "settings/settings_lookup.h"

SettingsPlaces PlatformSettingsPlaces() {
  return XdgSettingsPlaces([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

SettingsChoice LookUpSettingsFile() {
  // Something at the path, a dangling link too: it is the file meant, and
  // reading it tells what is wrong with it.
  return ChooseSettingsFile(PlatformSettingsPlaces(),
                            [](const std::string& path) {
                              struct stat status;
                              return ::lstat(path.c_str(), &status) == 0;
                            });
}
