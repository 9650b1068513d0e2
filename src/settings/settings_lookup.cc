/*
 * Builds the ordered places of the settings file from an environment lookup (the XDG rules for
 * Linux, APPDATA and the installer's path for Windows), then picks the first place where something
 * exists. Variables and existence are both asked through passed-in functions, so each system's
 * rules can run on either. ChooseSettingsFile records every place it asked about, up to and
 * including the one it chose. WhoseFile puts that choice's owner into words.
 */
#include "settings/settings_lookup.h"

namespace {

// A variable's value, or "" when it is not set.
std::string ValueOf(const EnvironmentVariable& variable, const char* name) {
  // value_or("") makes an unset variable and an empty one the same, so each fallback below covers
  // both.
  return variable(name).value_or("");
}

}  // namespace

SettingsPlaces XdgSettingsPlaces(const EnvironmentVariable& variable) {
  SettingsPlaces places;
  std::string home = ValueOf(variable, "XDG_CONFIG_HOME");
  // With XDG_CONFIG_HOME unset or empty, HOME "/home/u" gives "/home/u/.config".
  if (home.empty()) {
    const std::string user_home = ValueOf(variable, "HOME");
    if (!user_home.empty()) home = user_home + "/.config";
  }
  // A relative home such as "cfg" leaves places.user empty, so ChooseSettingsFile does not ask
  // about the user's place at all.
  if (!home.empty() && home.front() == '/') {
    places.user = home + "/kelvaron/sndvol.txt";
  }
  std::string dirs = ValueOf(variable, "XDG_CONFIG_DIRS");
  if (dirs.empty()) dirs = "/etc/xdg";
  // Going up to dirs.size() inclusive, with from = to + 1, visits every colon-separated field,
  // empty ones too. For "rel::/etc/xdg" the fields are "rel", "" and "/etc/xdg", and the loop ends
  // once from is size() + 1.
  for (std::size_t from = 0; from <= dirs.size();) {
    std::size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    std::string dir = dirs.substr(from, to - from);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!dir.empty() && dir.front() == '/') {
      // Trailing slashes were trimmed down to one character, so "/opt/a/" gives
      // "/opt/a/kelvaron/sndvol.txt". A lone "/" is replaced by "" so that no double slash
      // appears.
      places.machine.push_back((dir == "/" ? "" : dir) +
                               "/kelvaron/sndvol.txt");
    }
    from = to + 1;
  }
  return places;
}

SettingsPlaces WindowsSettingsPlaces(const EnvironmentVariable& variable,
                                     const std::string& installed) {
  SettingsPlaces places;
  const std::string app_data = ValueOf(variable, "APPDATA");
  if (!app_data.empty()) places.user = app_data + "\\Kelvaron\\sndvol.txt";
  // The installer's path takes the place of the ProgramData one; it is not added in front of it.
  if (!installed.empty()) {
    places.machine.push_back(installed);
  } else {
    const std::string program_data = ValueOf(variable, "ProgramData");
    if (!program_data.empty()) {
      places.machine.push_back(program_data + "\\Kelvaron\\sndvol.txt");
    }
  }
  return places;
}

SettingsChoice ChooseSettingsFile(
    const SettingsPlaces& places,
    const std::function<bool(const std::string& path)>& exists) {
  SettingsChoice choice;
  // SettingsChoice defaults to kNamed, so kNone is set here. It stays kNone, with an empty path,
  // when no place exists.
  choice.owner = SettingsOwner::kNone;
  if (!places.user.empty()) {
    // Each place is recorded before it is tested, so followed ends with the chosen path, or with
    // every place when none exists.
    choice.followed.push_back(places.user);
    if (exists(places.user)) {
      choice.path = places.user;
      choice.owner = SettingsOwner::kUser;
      return choice;
    }
  }
  for (const std::string& place : places.machine) {
    choice.followed.push_back(place);
    if (exists(place)) {
      choice.path = place;
      choice.owner = SettingsOwner::kMachine;
      return choice;
    }
  }
  return choice;
}

const char* WhoseFile(const SettingsChoice& choice) {
  switch (choice.owner) {
    case SettingsOwner::kUser: return "the user's file";
    case SettingsOwner::kMachine: return "the machine's file";
    case SettingsOwner::kNamed:
    case SettingsOwner::kNone: break;
  }
  // kNamed and kNone both give "".
  return "";
}
