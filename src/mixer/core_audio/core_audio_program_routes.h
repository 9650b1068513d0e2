// The playback device of a program of its own: the default endpoint that
// Windows keeps per program beside the machine's default, the one Settings'
// "App volume and device preferences" sets (audio_policy_config_factory.h).
// Windows persists it for the program, not for the process, and keeps it
// until it is changed or reset there.
//
// The class's factory comes from the Windows Runtime, in combase.dll, which
// is looked up when first needed, so that the program starts where there is
// none (before Windows 8). Where the factory cannot be had (before Windows
// 10 1803, or under Wine) routes cannot be applied: Available() is false,
// Route does nothing and is no failure, and no process reads as routed.
//
// The factory is taken at the first call after construction or Stop, on
// the calling thread, which must have initialised COM (as
// CoreAudioSystem::Start does), and is used on that thread alone. Stop lets
// go of it before COM is released.
#ifndef KELVARON_MIXER_CORE_AUDIO_CORE_AUDIO_PROGRAM_ROUTES_H_
#define KELVARON_MIXER_CORE_AUDIO_CORE_AUDIO_PROGRAM_ROUTES_H_

#include <windows.h>
#include <wrl/client.h>

#include <functional>
#include <string>

#include "mixer/core_audio/audio_policy_config_factory.h"

class CoreAudioProgramRoutes {
 public:
  // Stands for RoGetActivationFactory: the activation factory of the class
  // named `class_id`, with interface `iid`.
  using GetActivationFactory =
      std::function<HRESULT(HSTRING class_id, REFIID iid, void** factory)>;

  // Over combase's RoGetActivationFactory.
  CoreAudioProgramRoutes();
  // Over `get_factory` in its place (combase's strings all the same).
  explicit CoreAudioProgramRoutes(GetActivationFactory get_factory);
  ~CoreAudioProgramRoutes();
  CoreAudioProgramRoutes(const CoreAudioProgramRoutes&) = delete;
  CoreAudioProgramRoutes& operator=(const CoreAudioProgramRoutes&) = delete;

  // Whether programs can be given a device of their own here.
  bool Available();
  // Sends the streams of the program of `process` to the playback endpoint
  // of identifier `endpoint` (IMMDevice::GetId): its default in the console
  // and multimedia roles, the device that plays what it plays. False when
  // Windows refuses it, and for process 0 (the system's sounds, which no
  // program owns) or an identifier that is no endpoint's; true, with
  // nothing done, where routes are not available.
  bool Route(DWORD process, const std::wstring& endpoint);
  // The identifier of the playback endpoint the program of `process` is
  // routed to in both those roles; empty when it has none of its own (or
  // the two roles differ, or the route names no playback endpoint, or
  // routes are not available). False when it cannot be read.
  bool RoutedEndpoint(DWORD process, std::wstring* endpoint);
  // Lets go of the factory; the next call takes it again.
  void Stop();

 private:
  using CreateString = HRESULT(WINAPI*)(const wchar_t*, UINT32, HSTRING*);
  using DeleteString = HRESULT(WINAPI*)(HSTRING);
  using StringBuffer = const wchar_t*(WINAPI*)(HSTRING, UINT32*);

  // Takes the factory at the first call since construction or Stop.
  bool Open();
  bool LoadRuntime();
  // The interface of the factory that this code knows, by the identifiers
  // the factory lists, else by asking for each in turn.
  bool PickInterface(IInspectable* factory);
  // The endpoint routed to in `role`, parsed from its device path.
  bool ReadRole(DWORD process, ERole role, std::wstring* endpoint);

  GetActivationFactory get_factory_;
  bool opened_ = false;
  HMODULE combase_ = nullptr;
  CreateString create_string_ = nullptr;
  DeleteString delete_string_ = nullptr;
  StringBuffer string_buffer_ = nullptr;
  Microsoft::WRL::ComPtr<AudioPolicyConfigFactory> factory_;
};

#endif  // KELVARON_MIXER_CORE_AUDIO_CORE_AUDIO_PROGRAM_ROUTES_H_
