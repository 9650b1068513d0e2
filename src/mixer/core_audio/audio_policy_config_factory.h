// The activation factory of the Windows Runtime class
// "Windows.Media.Internal.AudioPolicyConfig" (Windows 10 1803 and later),
// which keeps the default endpoint of each program: the device that
// Settings' "App volume and device preferences" picks for a program.
// Windows does not publish it. It has been seen under two interface
// identifiers with one order of methods: the one of Windows 10 (1803 to the
// last Windows 10 builds) and the one of Windows 11. Callers here use the
// persisted-default methods alone; the methods before them are declared
// without their parameters only to hold their places in the table.
#ifndef KELVARON_MIXER_CORE_AUDIO_AUDIO_POLICY_CONFIG_FACTORY_H_
#define KELVARON_MIXER_CORE_AUDIO_AUDIO_POLICY_CONFIG_FACTORY_H_

#include <hstring.h>
#include <inspectable.h>
#include <mmdeviceapi.h>

#include "mixer/core_audio/guid_text.h"

inline constexpr wchar_t kAudioPolicyConfigClass[] =
    L"Windows.Media.Internal.AudioPolicyConfig";

// Windows 11.
inline constexpr IID IID_KelvaronAudioPolicyConfigFactory =
    GuidFromText("ab3d4648-e242-459f-b02f-541c70306324");
// Windows 10 1803 and later.
inline constexpr IID IID_KelvaronAudioPolicyConfigFactoryWindows10 =
    GuidFromText("2a59116d-6c4f-45e0-a74f-707e3fef9258");

struct AudioPolicyConfigFactory : public IInspectable {
  // In order: the volume-context and ringer events, the volume groups'
  // gain and mute, the ringer state, and the chat application and its
  // events.
  virtual HRESULT STDMETHODCALLTYPE AddCtxVolumeChange() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveCtxVolumeChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddRingerVibrateStateChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveRingerVibrateStateChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVolumeGroupGainForId() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVolumeGroupGainForId() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetActiveVolumeGroupForEndpointId() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVolumeGroupsForEndpoint() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentVolumeContext() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVolumeGroupMuteForId() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVolumeGroupMuteForId() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRingerVibrateState() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRingerVibrateState() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPreferredChatApplication() = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetPreferredChatApplication() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPreferredChatApplication() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentChatApplications() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddChatContextChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveChatContextChanged() = 0;

  // The device of `process` for `flow` in `role`, as a device interface
  // path; a null string clears it.
  virtual HRESULT STDMETHODCALLTYPE SetPersistedDefaultAudioEndpoint(
      UINT process, EDataFlow flow, ERole role, HSTRING device) = 0;
  // The caller deletes the string it is given; null when there is none.
  virtual HRESULT STDMETHODCALLTYPE GetPersistedDefaultAudioEndpoint(
      UINT process, EDataFlow flow, ERole role, HSTRING* device) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  ClearAllPersistedApplicationDefaultEndpoints() = 0;
};

#endif  // KELVARON_MIXER_CORE_AUDIO_AUDIO_POLICY_CONFIG_FACTORY_H_
