// The policy-config interface of Windows 7 and later, through which the
// Sound control panel sets the default endpoint of a direction. Windows does
// not publish it; its identifiers and the order of its methods have stayed
// the same since Windows 7. Callers here use SetDefaultEndpoint alone; the
// records of the other methods are passed as opaque pointers.
#ifndef KELVARON_MIXER_CORE_AUDIO_POLICY_CONFIG_H_
#define KELVARON_MIXER_CORE_AUDIO_POLICY_CONFIG_H_

#include <mmdeviceapi.h>
#include <unknwn.h>

#include "mixer/core_audio/guid_text.h"

inline constexpr CLSID CLSID_KelvaronPolicyConfigClient =
    GuidFromText("870af99c-171d-4f9e-af0d-e63df40c2bc9");
inline constexpr IID IID_KelvaronPolicyConfig =
    GuidFromText("f8679f50-850a-41cf-9c72-430f290290c8");

struct PolicyConfig : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetMixFormat(PCWSTR device,
                                                 void** format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceFormat(PCWSTR device, INT kind,
                                                    void** format) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetDeviceFormat(PCWSTR device) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDeviceFormat(PCWSTR device,
                                                    void* endpoint_format,
                                                    void* mix_format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProcessingPeriod(PCWSTR device, INT kind,
                                                        INT64* default_period,
                                                        INT64* min_period) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProcessingPeriod(PCWSTR device,
                                                        INT64* period) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetShareMode(PCWSTR device, void* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetShareMode(PCWSTR device, void* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyValue(PCWSTR device,
                                                     const PROPERTYKEY& key,
                                                     PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPropertyValue(PCWSTR device,
                                                     const PROPERTYKEY& key,
                                                     PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(PCWSTR device,
                                                       ERole role) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetEndpointVisibility(PCWSTR device,
                                                          INT visible) = 0;
};

#endif  // KELVARON_MIXER_CORE_AUDIO_POLICY_CONFIG_H_
