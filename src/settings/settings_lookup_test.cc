/*
 * Tests the lookup rules with a map standing in for the environment and a set standing in for the
 * file system, so the Linux and Windows rules are checked without touching the real system. The
 * last test runs the POSIX lookup for real, through setenv and files it creates under a test
 * directory. The cases check the fallbacks for unset and empty variables, the trimming and
 * skipping of folders, and the order places are tried in. They also check the list of followed
 * places that each choice records.
 */
#include "settings/settings_lookup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/test_file_path.h"

namespace {

using Variables = std::map<std::string, std::string>;

// The lambda captures its own copy of the map, so the function stays usable after the argument is
// gone. A missing key gives nullopt, while a key set to "" gives "", which the "variables empty"
// case depends on.
EnvironmentVariable From(const Variables& variables) {
  return [variables](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// Captures `existing` by reference. That is sound because ChooseSettingsFile calls the function
// only before it returns.
SettingsChoice Choose(const SettingsPlaces& places,
                      const std::set<std::string>& existing) {
  return ChooseSettingsFile(places, [&](const std::string& path) {
    return existing.count(path) > 0;
  });
}

// USER is what HOME "/home/u" yields with XDG_CONFIG_HOME unset; MACHINE is the /etc/xdg default.
constexpr const char* USER = "/home/u/.config/kelvaron/sndvol.txt";
constexpr const char* MACHINE = "/etc/xdg/kelvaron/sndvol.txt";
constexpr SettingsOwner kUser = SettingsOwner::kUser;
constexpr SettingsOwner kMachine = SettingsOwner::kMachine;
constexpr SettingsOwner kNone = SettingsOwner::kNone;

// In "both set", the trailing slash of "/opt/a/" is trimmed. In the relative case, "cfg" is not
// absolute, so user is empty, and "rel" and the empty field are dropped.
TEST(SettingsLookup, XdgPlacesFromTheEnvironment) {
  const struct {
    const char* what;
    Variables variables;
    std::string user;
    std::vector<std::string> machine;
  } cases[] = {
      {"nothing set but HOME", {{"HOME", "/home/u"}}, USER, {MACHINE}},
      {"variables empty",
       {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}, {"XDG_CONFIG_DIRS", ""}},
       USER,
       {MACHINE}},
      {"both set",
       {{"HOME", "/home/u"},
        {"XDG_CONFIG_HOME", "/cfg"},
        {"XDG_CONFIG_DIRS", "/opt/a/:/opt/b"}},
       "/cfg/kelvaron/sndvol.txt",
       {"/opt/a/kelvaron/sndvol.txt", "/opt/b/kelvaron/sndvol.txt"}},
      {"relative and empty folders passed over",
       {{"HOME", "/home/u"},
        {"XDG_CONFIG_HOME", "cfg"},
        {"XDG_CONFIG_DIRS", "rel::/etc/xdg"}},
       "",
       {MACHINE}},
      {"no HOME either", {}, "", {MACHINE}},
  };
  for (const auto& c : cases) {
    const SettingsPlaces places = XdgSettingsPlaces(From(c.variables));
    EXPECT_EQ(places.user, c.user) << c.what;
    // machine must be MACHINE even with no HOME, because the /etc/xdg default does not depend on
    // HOME.
    EXPECT_EQ(places.machine, c.machine) << c.what;
  }
}

TEST(SettingsLookup, WindowsPlacesFromTheEnvironment) {
  const Variables profile = {{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"},
                             {"ProgramData", "C:\\ProgramData"}};
  // An empty installed path falls back to %ProgramData%.
  SettingsPlaces places = WindowsSettingsPlaces(From(profile), "");
  EXPECT_EQ(places.user,
            "C:\\Users\\u\\AppData\\Roaming\\Kelvaron\\sndvol.txt");
  EXPECT_EQ(
      places.machine,
      (std::vector<std::string>{"C:\\ProgramData\\Kelvaron\\sndvol.txt"}));
  // The installer's SETTINGS stands for %ProgramData%'s.
  places = WindowsSettingsPlaces(From(profile), "\\\\server\\share\\s.txt");
  EXPECT_EQ(places.machine,
            (std::vector<std::string>{"\\\\server\\share\\s.txt"}));
  // APPDATA is empty and ProgramData is unset, so there is neither a user place nor a machine
  // place.
  places = WindowsSettingsPlaces(From({{"APPDATA", ""}}), "");
  EXPECT_EQ(places.user, "");
  EXPECT_TRUE(places.machine.empty());
}

TEST(SettingsLookup, TheUsersFileFirstThenTheMachines) {
  // Two machine folders, so the cases can show that the first existing one wins and that the later
  // one is not followed.
  const SettingsPlaces places{USER, {"/opt/a/kelvaron/sndvol.txt", MACHINE}};
  const struct {
    const char* what;
    std::set<std::string> existing;
    std::string path;
    SettingsOwner owner;
    std::vector<std::string> followed;
  } cases[] = {
      {"user's and machine's: the user's",
       {USER, MACHINE},
       USER,
       kUser,
       {USER}},
      // Whatever is at the user's place is the user's choice, even a file
      // that cannot be read: reading it says why.
      {"user's alone (readable or not)", {USER}, USER, kUser, {USER}},
      {"machine's alone",
       {MACHINE},
       MACHINE,
       kMachine,
       {USER, "/opt/a/kelvaron/sndvol.txt", MACHINE}},
      {"the first machine's folder wins",
       {"/opt/a/kelvaron/sndvol.txt", MACHINE},
       "/opt/a/kelvaron/sndvol.txt",
       kMachine,
       {USER, "/opt/a/kelvaron/sndvol.txt"}},
      {"none", {}, "", kNone, {USER, "/opt/a/kelvaron/sndvol.txt", MACHINE}},
  };
  for (const auto& c : cases) {
    const SettingsChoice choice = Choose(places, c.existing);
    EXPECT_EQ(choice.path, c.path) << c.what;
    EXPECT_EQ(choice.owner, c.owner) << c.what;
    EXPECT_EQ(choice.followed, c.followed) << c.what;
  }
  // A user without a place (no HOME) gets the machine's.
  const SettingsChoice choice = Choose({"", {MACHINE}}, {MACHINE});
  // An empty user place is neither tested nor listed in followed.
  EXPECT_EQ(choice.path, MACHINE);
  EXPECT_EQ(choice.followed, std::vector<std::string>{MACHINE});
}

// The running system's lookup, through its own environment: a user's file
// that is a dangling link cannot be read, and is still the one chosen.
TEST(SettingsLookup, LooksInTheProcessEnvironment) {
  namespace fs = std::filesystem;
  const fs::path root = TestFilePath("places");
  // Removing first means files left over from an earlier run cannot change which place is chosen.
  fs::remove_all(root);
  fs::create_directories(root / "home/kelvaron");
  fs::create_directories(root / "machine/kelvaron");
  // An empty file is enough: the lookup only asks whether something exists at the path.
  std::FILE* file =
      std::fopen((root / "machine/kelvaron/sndvol.txt").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  ::setenv("XDG_CONFIG_HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (root / "machine").c_str(), 1);
  // home/kelvaron exists but holds no sndvol.txt, so the machine's file is chosen.
  EXPECT_EQ(LookUpSettingsFile().path,
            (root / "machine/kelvaron/sndvol.txt").string());
  // The link points nowhere, but lstat succeeds on the link itself, so the user's place counts as
  // existing and wins.
  fs::create_symlink("nowhere.txt", root / "home/kelvaron/sndvol.txt");
  const SettingsChoice choice = LookUpSettingsFile();
  EXPECT_EQ(choice.path, (root / "home/kelvaron/sndvol.txt").string());
  EXPECT_STREQ(WhoseFile(choice), "the user's file");
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CONFIG_DIRS");
  fs::remove_all(root);
}

}  // namespace
