/*
 * Checks a settings file against a mixer and builds one report from one CheckFindings. It reads
 * the device state, then loads the file through a FileLint that reports on it. It then applies the
 * loaded table to a DryRunMixer wrapped around the mixer, with a WalkReview reporting what the
 * walk would do. The lint must finish, through FileLoaded, before the review takes the entries the
 * lint stored. CheckFileAlone does the lint step only, with no device and no programs section.
 */
#include "ctl/check_settings.h"

#include <memory>
#include <string>

#include "ctl/check_findings.h"
#include "ctl/dry_run_mixer.h"
#include "ctl/file_lint.h"
#include "ctl/walk_review.h"
#include "mixer/apply_settings.h"
#include "settings/load_settings.h"

// The first destination holding programs is used; when none holds them, programs_section keeps its
// default.
CheckedMixer CheckedMixerOf(const DeviceState& state) {
  CheckedMixer checked;
  checked.sources_come_and_go = SourcesComeAndGo(state);
  for (std::size_t d = 0; d < state.destinations.size(); ++d) {
    if (state.destinations[d].holds_programs) {
      checked.programs_section = static_cast<int>(d);
      break;
    }
  }
  return checked;
}

CheckReport CheckSettings(MixerApi& mixer, const char* path,
                          const CheckedMixer& checked) {
  CheckFindings findings;
  DeviceState device;
  std::string error;
  // A failed read does not stop the check: read becomes null, and the lint and the review go on
  // without the device.
  const bool device_read = ReadDeviceState(mixer, device, error);
  if (!device_read) findings.Warn(0, "the device cannot be read: " + error);
  const DeviceState* read = device_read ? &device : nullptr;

  // The file's lint, as the loader reads it.
  auto table = std::make_unique<SettingsTable>();
  FileLint lint(findings, *table, read, checked.programs_section);
  LoadSettings(path, *table, lint, &lint);
  // This is called once the load returns and before the review takes lint.stored().
  lint.FileLoaded();

  // The walk's review, as the walk applies it through a dry run.
  DryRunMixer dry_run(mixer);
  WalkReview review(findings, *table, lint.stored(), dry_run, read, checked);
  // The walk's result is not used; WalkOver gives the net effect line of the report.
  ApplySettings(dry_run, *table, review, &review);
  const std::string net_effect = review.WalkOver();
  // The warning is given only when the file opened and no name was read from it.
  if (lint.opened() && !lint.read_a_name()) {
    findings.Warn(0, "the file holds no entry");
  }

  CheckReport report;
  report.text = findings.Text(path, net_effect, lint.stored().size());
  // The report counts as clean only when there were no warnings and no notices at all, hidden ones
  // included.
  report.clean = findings.Clean();
  return report;
}

CheckReport CheckFileAlone(const char* path, const std::string& why) {
  CheckFindings findings;
  findings.Warn(0, "the device cannot be read: " + why);
  auto table = std::make_unique<SettingsTable>();
  FileLint lint(findings, *table, nullptr, -1);
  LoadSettings(path, *table, lint, &lint);
  lint.FileLoaded();
  if (lint.opened() && !lint.read_a_name()) {
    findings.Warn(0, "the file holds no entry");
  }
  CheckReport report;
  // With no device read, the net effect is this fixed text.
  report.text = findings.Text(
      path, "what a run changes is not known: the device was not read",
      lint.stored().size());
  return report;
}
