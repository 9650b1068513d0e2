// What the Core Audio system's tests share: a typical machine's endpoints
// and programs in the fake world (core_audio_endpoint_fakes.h), settings for
// them, and a run and a save over them, checking that every COM object
// taken is let go.
#ifndef KELVARON_SUPPORT_CORE_AUDIO_CORE_AUDIO_TEST_WORLD_H_
#define KELVARON_SUPPORT_CORE_AUDIO_CORE_AUDIO_TEST_WORLD_H_

// mixer_api.h declares MIXER_LONG_NAME_CHARS as a constant, which the
// platform headers define as a macro, so it must be read before them.
#include "mixer/endpoints/endpoint_mixer.h"
// (no blank line: the order matters)
#include <gtest/gtest.h>

#include <string>

#include "ctl/device_state.h"
#include "ctl/save_settings.h"
#include "mixer/apply_settings.h"
#include "mixer/core_audio/core_audio_system.h"
#include "support/core_audio/core_audio_endpoint_fakes.h"
#include "support/show_error_recorder.h"
#include "support/table_from_text.h"

// A machine with two speakers and a microphone whose name is not ASCII.
inline void AddTypicalEndpoints(World& world) {
  world.Add(eRender, L"{0.0.0.00000000}.{b}", L"Speakers (Realtek(R) Audio)",
            true);
  world.Add(eRender, L"{0.0.0.00000000}.{a}", L"Headphones");
  world.Add(eCapture, L"{0.0.1.00000000}.{c}", L"Mikrofon (USB-Ger\u00e4t)",
            true);
}

inline constexpr char kSettings[] =
    "[Playback]\n"
    "Speakers (Realtek(R) Audio)\n30000,M\n"
    "Headphones\n20000,S\n"
    "[Recording]\n"
    "Mikrofon (USB-Ger\xc3\xa4t)\n40000,C\n";

// Programs playing on the two speakers: one program on both (named by its
// executable), the system's sounds, one with a display name, one whose
// display name is a resource, and one whose session has expired.
inline void AddTypicalSessions(World& world) {
  world.programs = {{100, L"Discord.exe"},
                    {101, L"Discord.exe"},
                    {102, L"spotify.exe"},
                    {103, L"Teams.exe"},
                    {104, L"Game.exe"}};
  SessionManager& speakers = world.devices[0]->sessions;
  SessionManager& headphones = world.devices[1]->sessions;
  speakers.Add(L"{discord-1}", L"", 100);
  speakers.Add(L"{system}", L"@%SystemRoot%\\System32\\AudioSrv.Dll,-202", 0)
      .system_sounds = true;
  headphones.Add(L"{discord-2}", L"", 101).level = 0.5f;
  headphones.Add(L"{spotify}", L"Spotify", 102);
  headphones.Add(L"{teams}", L"@C:\\Teams\\teams.dll,-7", 103);
  headphones.Add(L"{game}", L"", 104).state = AudioSessionStateExpired;
}

inline constexpr char kProgramSettings[] =
    "[Applications]\n"
    "Discord.exe\n16384,M\n"
    "System sounds\n3277\n"
    "Spotify\n65535\n"
    "Game.exe\n100\n";

inline WalkResult Walk(World& world, const std::string& settings) {
  TakeNotices();
  CoreAudioSystem system(world);
  EndpointMixer mixer(system);
  const WalkResult result =
      ApplySettings(mixer, *TableFromText(settings), TestNotices());
  if (result != WalkResult::kFatal) {
    EXPECT_TRUE(world.Balanced()) << "after the device was closed";
    EXPECT_TRUE(ComReleased()) << "after the device was closed";
  } else {
    // Only the enumerator may still be held, until the system goes.
    EXPECT_TRUE(world.Balanced(true));
  }
  return result;
}

// What kelvaronctl save makes of the world's endpoints.
inline SavedSettings Save(World& world) {
  CoreAudioSystem system(world);
  EndpointMixer mixer(system);
  DeviceState state;
  std::string error;
  EXPECT_TRUE(ReadDeviceState(mixer, state, error)) << error;
  return SaveSettings(state);
}

#endif  // KELVARON_SUPPORT_CORE_AUDIO_CORE_AUDIO_TEST_WORLD_H_
