#include "mixer/platform_mixer.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  static SettingsTable table;  // large, and zero at start
  return RunSequence(argc, argv, table, PlatformMixer());
}
