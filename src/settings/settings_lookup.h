// Which settings file a program reads when none is named: the user's own
// file where there is one, else the machine's, which an administrator puts
// in place for every user. On Linux the places follow the XDG base
// directories (the user's $XDG_CONFIG_HOME, else ~/.config; then each folder
// of $XDG_CONFIG_DIRS, else /etc/xdg); on Windows the user's %APPDATA%, then
// the file the installer was given (%ProgramData% by default). The rules
// are pure functions of the environment, so both systems' are tested on
// either; settings_lookup_posix.cc and settings_lookup_win32.cc read the
// running system's.
#ifndef KELVARON_SETTINGS_SETTINGS_LOOKUP_H_
#define KELVARON_SETTINGS_SETTINGS_LOOKUP_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The places of the settings file, the first that exists first.
struct SettingsPlaces {
  std::string user;                  // empty where the user has no place
  std::vector<std::string> machine;  // in the order they are looked at
};

// A variable of the environment; nullopt when it is not set.
using EnvironmentVariable =
    std::function<std::optional<std::string>(const char* name)>;

// Linux: $XDG_CONFIG_HOME/kelvaron/sndvol.txt ($HOME/.config when unset or
// empty), then kelvaron/sndvol.txt in each folder of $XDG_CONFIG_DIRS
// (/etc/xdg when unset or empty). A folder that is not an absolute path is
// passed over, as the base directories ask.
SettingsPlaces XdgSettingsPlaces(const EnvironmentVariable& variable);

// Windows: %APPDATA%\Kelvaron\sndvol.txt, then `installed` (the file the
// installer was given), else %ProgramData%\Kelvaron\sndvol.txt.
SettingsPlaces WindowsSettingsPlaces(const EnvironmentVariable& variable,
                                     const std::string& installed);

// The file chosen, and the places whose file, should it appear, would be
// chosen instead (those before it), with its own: what a program that keeps
// reading the file follows.
// Whose file was chosen: one named on a command line, the user's, the
// machine's, or none (no file at any place).
enum class SettingsOwner { kNamed, kUser, kMachine, kNone };
struct SettingsChoice {
  std::string path;  // empty for kNone
  SettingsOwner owner = SettingsOwner::kNamed;
  std::vector<std::string> followed;
};

// The first place where something exists (`exists`): the user's file is
// chosen even when it cannot be read, so that the user is told why rather
// than given the machine's file in its stead.
SettingsChoice ChooseSettingsFile(
    const SettingsPlaces& places,
    const std::function<bool(const std::string& path)>& exists);

// The running system's places, and the choice among them.
SettingsPlaces PlatformSettingsPlaces();
SettingsChoice LookUpSettingsFile();

// Whose file was chosen, for a line that names it: "the user's file", "the
// machine's file", or "" for a file named on the command line.
const char* WhoseFile(const SettingsChoice& choice);

#endif  // KELVARON_SETTINGS_SETTINGS_LOOKUP_H_
