// The legacy Windows mixer: the eight operations of MixerApi over WINMM.
//
// Every call hands the core's flags and control types to WINMM unchanged and
// copies between our records and the platform's. The platform records are
// always sized with sizeof, so the x86_64 build passes its own (larger) sizes
// and the i686 build the classic 32-bit ones checked below.

// mixer_api.h declares MIXER_LONG_NAME_CHARS as a constant, which
// <mmsystem.h> defines as a macro, so it must be read before the platform
// headers. mixer_codes.h is not included at all: its names are the
// platform's macros.
#include "mixer/winmm/winmm_mixer.h"

#include <windows.h>
// <mmsystem.h> needs the types of <windows.h>.
#include <mmsystem.h>

#include <cstddef>
#include <cstdint>

// The core sends these exact values, written with the platform's names.
static_assert((MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) ==
              0x80000000);
static_assert(MIXER_GETLINEINFOF_SOURCE == 0x00000001);
static_assert((MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
              0x80000002);
static_assert((MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
              0x80000000);
static_assert((MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
              0x80000000);
static_assert(MIXERCONTROL_CONTROLTYPE_VOLUME == 0x50030001);
static_assert(MIXERCONTROL_CONTROLTYPE_MUTE == 0x20010002);
static_assert(MIXERCONTROL_CONTROLTYPE_MIXER == 0x71010001);
static_assert(MIXERCONTROL_CONTROLTYPE_MUX == 0x70010001);
static_assert(MMSYSERR_NOERROR == 0);

static_assert(sizeof(MixerLine::szName) == sizeof(MIXERLINEA::szName));
// Control values travel as runs of 32-bit items straight from our buffers.
static_assert(sizeof(MIXERCONTROLDETAILS_UNSIGNED) == sizeof(std::uint32_t));
static_assert(sizeof(MixerHandle) == sizeof(HMIXER));

#if defined(_WIN32) && !defined(_WIN64)
// The record sizes of 32-bit Windows, which a 32-bit build must match.
static_assert(sizeof(MIXERCAPSA) == 48);
static_assert(sizeof(MIXERLINEA) == 168);
static_assert(sizeof(MIXERLINECONTROLSA) == 24);
static_assert(sizeof(MIXERCONTROLA) == 148);
static_assert(sizeof(MIXERCONTROLDETAILS) == 24);
#endif

namespace {

HMIXER ToHmixer(MixerHandle handle) { return reinterpret_cast<HMIXER>(handle); }

HMIXEROBJ ToObject(MixerHandle handle) {
  return reinterpret_cast<HMIXEROBJ>(handle);
}

// Copies a platform name into ours; the result is NUL-terminated even if the
// driver filled the whole field.
void CopyName(char (&to)[MIXER_LONG_NAME_CHARS],
              const CHAR (&from)[MIXER_LONG_NAME_CHARS]) {
  std::size_t i = 0;
  for (; i + 1 < sizeof to && from[i] != '\0'; ++i) to[i] = from[i];
  to[i] = '\0';
}

MIXERCONTROLDETAILS ToPlatform(const MixerControlDetails& details) {
  MIXERCONTROLDETAILS platform{};  // also clears the wider half of the union
  platform.cbStruct = sizeof platform;
  platform.dwControlID = details.dwControlID;
  platform.cChannels = details.cChannels;
  platform.cMultipleItems = details.cMultipleItems;
  platform.cbDetails = details.cbDetails;
  platform.paDetails = details.paDetails;
  return platform;
}

class WinmmApi : public MixerApi {
 public:
  std::uint32_t GetNumDevs() override { return mixerGetNumDevs(); }

  std::uint32_t Open(std::uint32_t device_id, MixerHandle* handle) override {
    HMIXER mixer = nullptr;
    MMRESULT result = mixerOpen(&mixer, device_id, 0, 0, CALLBACK_NULL);
    if (result == MMSYSERR_NOERROR) {
      *handle = reinterpret_cast<MixerHandle>(mixer);
    }
    return result;
  }

  // WINMM takes an open handle where a device identifier is asked for.
  std::uint32_t GetDevCaps(MixerHandle handle, MixerCaps* caps) override {
    MIXERCAPSA platform{};
    MMRESULT result = mixerGetDevCapsA(static_cast<UINT_PTR>(handle), &platform,
                                       sizeof platform);
    if (result == MMSYSERR_NOERROR) {
      caps->cDestinations = platform.cDestinations;
    }
    return result;
  }

  std::uint32_t GetLineInfo(MixerHandle handle, MixerLine* line,
                            std::uint32_t flags) override {
    MIXERLINEA platform{};
    platform.cbStruct = sizeof platform;
    platform.dwDestination = line->dwDestination;
    platform.dwSource = line->dwSource;
    MMRESULT result = mixerGetLineInfoA(ToObject(handle), &platform, flags);
    if (result == MMSYSERR_NOERROR) {
      line->dwDestination = platform.dwDestination;
      line->dwSource = platform.dwSource;
      line->dwLineID = platform.dwLineID;
      line->cConnections = platform.cConnections;
      line->cControls = platform.cControls;
      line->fdwKind = 0;  // lines of their own, on a device that stays
      CopyName(line->szName, platform.szName);
    }
    return result;
  }

  std::uint32_t GetLineControls(MixerHandle handle, MixerLineControls* controls,
                                std::uint32_t flags) override {
    MIXERCONTROLA control{};
    control.cbStruct = sizeof control;
    MIXERLINECONTROLSA platform{};
    platform.cbStruct = sizeof platform;
    platform.dwLineID = controls->dwLineID;
    platform.dwControlType = controls->dwControlType;
    platform.cControls = controls->cControls;
    platform.cbmxctrl = sizeof control;
    platform.pamxctrl = &control;
    MMRESULT result = mixerGetLineControlsA(ToObject(handle), &platform, flags);
    if (result == MMSYSERR_NOERROR) {
      controls->control.dwControlID = control.dwControlID;
      controls->control.dwControlType = control.dwControlType;
      controls->control.cMultipleItems = control.cMultipleItems;
    }
    return result;
  }

  std::uint32_t GetControlDetails(MixerHandle handle,
                                  MixerControlDetails* details,
                                  std::uint32_t flags) override {
    MIXERCONTROLDETAILS platform = ToPlatform(*details);
    return mixerGetControlDetailsA(ToObject(handle), &platform, flags);
  }

  std::uint32_t SetControlDetails(MixerHandle handle,
                                  const MixerControlDetails* details,
                                  std::uint32_t flags) override {
    MIXERCONTROLDETAILS platform = ToPlatform(*details);
    return mixerSetControlDetails(ToObject(handle), &platform, flags);
  }

  std::uint32_t Close(MixerHandle handle) override {
    return mixerClose(ToHmixer(handle));
  }
};

}  // namespace

MixerApi& WinmmMixer() {
  static WinmmApi mixer;
  return mixer;
}
