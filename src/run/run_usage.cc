/*
 * Answers "--help" and "--version" with fixed text to print, but only when either is the sole
 * argument. Any other command line gets null and goes on to a run.
 */
#include "run/run_usage.h"

#include <cstring>

#include "version.h"

namespace {

constexpr const char* USAGE =
    "Usage: kelvaron [SETTINGS-FILE]\n"
    "Sets the sound devices, and the levels of programs playing, from\n"
    "SETTINGS-FILE (by default sndvol.txt in the current directory).\n"
    "It prints nothing: a failure is told as a notice, and the exit status\n"
    "is 1 when no sound device could be used, else 0.\n"
    "\"kelvaronctl check SETTINGS-FILE\" tells what a run would do, line by\n"
    "line.\n"
    "\n"
    "  --help     print this text\n"
    "  --version  print the version\n";

}  // namespace

const char* UsageAnswer(int argc, const char* const* argv) {
  // With no argument, or with several, even "--help" counts as asking for a run: argc 3 with
  // argv[1] "--help" gives null.
  if (argc != 2) return nullptr;
  if (std::strcmp(argv[1], "--help") == 0) return USAGE;
  if (std::strcmp(argv[1], "--version") == 0) return KELVARON_VERSION "\n";
  return nullptr;
}
