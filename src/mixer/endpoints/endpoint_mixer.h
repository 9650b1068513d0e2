// The mixer operations over a system's audio endpoints (endpoint_system.h),
// presented as one device as endpoint_model.h describes it:
//   - destination 0 "Playback", destination 1 "Recording", always both;
//   - every line that stands for an endpoint has a volume (0..65535 on the
//     system's own scale; a higher level is refused) and a mute
//     control, both on the endpoint itself: a destination line's are those
//     of the source it stands for, with the same control identifiers;
//   - a destination with sources has a single-select list over them; writing
//     item k makes source k the default endpoint of its direction, and from
//     then on the destination line stands for it.
// The device is opened once at a time, and the endpoints are described when
// it opens: the sources keep their order until it is closed.
#ifndef KELVARON_MIXER_ENDPOINTS_ENDPOINT_MIXER_H_
#define KELVARON_MIXER_ENDPOINTS_ENDPOINT_MIXER_H_

#include "mixer/endpoints/endpoint_model.h"
#include "mixer/endpoints/endpoint_system.h"
#include "mixer/mixer_api.h"

class EndpointMixer : public MixerApi {
 public:
  explicit EndpointMixer(EndpointSystem& system) : system_(system) {}

  std::uint32_t GetNumDevs() override;
  std::uint32_t Open(std::uint32_t device_id, MixerHandle* handle) override;
  std::uint32_t GetDevCaps(MixerHandle handle, MixerCaps* caps) override;
  std::uint32_t GetLineInfo(MixerHandle handle, MixerLine* line,
                            std::uint32_t flags) override;
  std::uint32_t GetLineControls(MixerHandle handle, MixerLineControls* controls,
                                std::uint32_t flags) override;
  std::uint32_t GetControlDetails(MixerHandle handle,
                                  MixerControlDetails* details,
                                  std::uint32_t flags) override;
  std::uint32_t SetControlDetails(MixerHandle handle,
                                  const MixerControlDetails* details,
                                  std::uint32_t flags) override;
  std::uint32_t Close(MixerHandle handle) override;

 private:
  struct Target;

  bool IsOpen(MixerHandle handle) const;
  // The endpoint behind line `line_id`, or -1 when the line has none.
  long EndpointOfLine(std::uint32_t line_id) const;
  bool Resolve(MixerHandle handle, const MixerControlDetails& details,
               Target& target);

  EndpointSystem& system_;
  EndpointModel model_;
  std::vector<std::string> ids_;  // each endpoint's identifier, by index
  bool open_ = false;
};

#endif  // KELVARON_MIXER_ENDPOINTS_ENDPOINT_MIXER_H_
