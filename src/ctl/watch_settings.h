// `kelvaronctl watch`: applies the settings file once, as a kelvaron run
// does, and then again for each device that arrives, the entries that name
// it in its direction's section only, and for each program that starts to
// play, the entries that name it in the "Applications" section (a
// playback device also takes the "Applications" entries that send a program
// to it, "PROGRAM > DEVICE").
#ifndef KELVARON_CTL_WATCH_SETTINGS_H_
#define KELVARON_CTL_WATCH_SETTINGS_H_

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "events/device_events.h"
#include "mixer/endpoints/endpoint_model.h"
#include "mixer/mixer_api.h"
#include "settings/settings_lookup.h"

// Makes the mixer one apply goes through: the endpoint mixer whole
// when `arrival` is null, else its view for the arrival of that endpoint
// (endpoint_mixer.h).
using ApplyMixer =
    std::function<std::unique_ptr<MixerApi>(const EndpointLine* arrival)>;

// Starts `events`, so that nothing arriving from then on is missed, and
// follows the file at `path` (settings_file_watch.h), then applies it whole
// (once the system answers, when it did not as the events started), then
// for each event until kStop or kFailed: for an arrival, the file as last
// read whole, cut to the entries that name the endpoint in its
// destination's section (the destination line's entries are left out), and
// for a playback device the "Applications" entries that send a program to it,
// through the same walk over the arrival's view; for the system coming
// back, that file whole again; for a change of the file, the file read once
// and applied whole (a file that cannot be opened leaves the last one in
// force, told once). Where the file cannot be followed, it is read again
// for each apply. Whatever a walk returns, what it left open is
// closed before the next apply. An apply through a mixer whose system left
// a call unanswered (MixerApi::Unanswered, where its capabilities say it
// tells) is tried again, after a pause that doubles, until one is answered;
// while the system is gone, it waits for its return. A system that cannot
// tell is said to be so, once, at the first apply. Writes one line to `out` per
// apply (one for all the tries of one that went unanswered, and one
// when it is answered), and one when the system goes. Returns 0 when
// stopped; 1, with `failure` telling what failed, when the events cannot be
// started or fail.
int WatchSettings(const ApplyMixer& mixer_for, DeviceEvents& events,
                  const char* path, std::FILE* out, std::string& failure);

// Which file to read, asked at the start and again each time a followed file
// changes (settings_lookup.h).
using SettingsChooser = std::function<SettingsChoice()>;

// The same, for the file `choose` chooses: it is named in the first line
// unless it was named on the command line (SettingsOwner::kNamed). The files
// of the choice's `followed` are followed too, and when the choice changes
// (the user's file appears, say), the new file is read and applied whole.
// With no file at all, nothing is applied and nothing told until one
// appears.
int WatchSettings(const ApplyMixer& mixer_for, DeviceEvents& events,
                  const SettingsChooser& choose, std::FILE* out,
                  std::string& failure);

#endif  // KELVARON_CTL_WATCH_SETTINGS_H_
