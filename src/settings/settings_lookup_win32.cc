// The places of the settings file on Windows: the user's %APPDATA%, and the
// file the installer was given (its SETTINGS, which it keeps under
// HKLM\Software\Kelvaron as "Settings"), else %ProgramData%. Paths are in
// the system's code page, as the programs' command lines and file calls take
// them.
#include <windows.h>

#include "settings/settings_lookup.h"

namespace {

std::optional<std::string> Variable(const char* name) {
  char small[MAX_PATH];
  DWORD length = GetEnvironmentVariableA(name, small, sizeof small);
  if (length == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  if (length < sizeof small) return std::string(small, length);
  std::string value(length, '\0');
  length = GetEnvironmentVariableA(name, value.data(), length);
  value.resize(length < value.size() ? length : 0);
  return value;
}

// The installer's SETTINGS, or "" where it left none. A 32-bit program reads
// the 32-bit package's value, a 64-bit one the 64-bit package's.
std::string Installed() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kelvaron", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return "";
  }
  char value[MAX_PATH * 4];
  DWORD type = 0;
  DWORD size = sizeof value - 1;
  const LONG read = RegQueryValueExA(key, "Settings", nullptr, &type,
                                     reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return "";
  // The value may or may not hold its terminating zero.
  value[size] = '\0';
  return value;
}

}  // namespace

SettingsPlaces PlatformSettingsPlaces() {
  return WindowsSettingsPlaces(Variable, Installed());
}

SettingsChoice LookUpSettingsFile() {
  return ChooseSettingsFile(
      PlatformSettingsPlaces(), [](const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
      });
}
