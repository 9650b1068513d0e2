// The mixer operations over a system's audio endpoints (endpoint_system.h),
// presented as one device as endpoint_model.h describes it:
//   - destination 0 "Playback", destination 1 "Recording", always both,
//     each line flagged as standing for its selected source, and as one
//     whose sources come and go (mixer_codes.h);
//   - every line that stands for an endpoint has a volume (0..65535 on the
//     system's own scale; a higher level is refused) and a mute
//     control, both on the endpoint itself: a destination line's are those
//     of the source it stands for, with the same control identifiers;
//   - a destination with sources has a single-select list over them; writing
//     item k makes source k the default endpoint of its direction, and from
//     then on the destination line stands for it;
//   - where the system keeps a default for calls apart from the default
//     (Windows), such a destination has a communications list over the same
//     sources too; writing item k makes source k the default for calls
//     alone, and the destination line stays what it stood for. A device made
//     the default is the default for calls as well;
//   - destination 2 "Applications", where the system can list the programs
//     playing sound: one line per program, with a volume and a mute, and a
//     route list over the playback endpoints where the system can move
//     streams (program_controls.h), flagged as programs that come and go;
//   - destination 3 "Recording applications", where the system lists the
//     programs recording as well: the same over the recording streams, with
//     a route list over the recording endpoints, its lines flagged
//     KELVARON_LINEF_RECORDING too.
// The device is opened once at a time, and the endpoints are described when
// it opens: the sources keep their order until it is closed. Every line
// reaches the endpoint it stood for when the device opened, by the system's
// identifier, or fails.
//
// Writes to the endpoints (volume, mute, default, default for calls) are
// held until the walk is done (WriteHeld, or Close): reads see them at
// once, and a selection moves the destination line at once, but the system
// is asked only then, each endpoint once, for what differs from its state:
// its volume, its mute, then whether it becomes the default; then the
// default for calls. A level above the range is refused at once. A held
// write that fails is told with its notice, and that endpoint is asked for
// nothing more. So a run of a file already in force writes nothing, and an
// endpoint goes straight to its final state.
//
// A mixer made for the arrival of one endpoint is a view in which that
// endpoint is the only one of its twins in its destination (the endpoints of
// its name, numbered as twin_numbers.h tells): the others are left out, and
// it keeps its own number, a new one after theirs. A walk over it gives the
// entries that name that number to that endpoint alone, whatever the
// default, and to none when it has gone again. A mixer made for a stream of a
// program that started to play is a view in which that stream is the
// program's line, the program's other streams left out: a walk gives the
// entries that name the program to that stream alone.
#ifndef KELVARON_MIXER_ENDPOINTS_ENDPOINT_MIXER_H_
#define KELVARON_MIXER_ENDPOINTS_ENDPOINT_MIXER_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mixer/endpoints/endpoint_model.h"
#include "mixer/endpoints/endpoint_system.h"
#include "mixer/endpoints/twin_numbers.h"
#include "mixer/table_mixer.h"

class EndpointMixer : public TableMixer {
 public:
  // The whole device when `arrival` is null, else the view for its arrival
  // (an endpoint's, or a stream's as LineOfStream makes it). Twins have the
  // numbers `twins` keeps (twin_numbers.h), given and kept there when they
  // are new; without it they are numbered as if none were kept.
  explicit EndpointMixer(EndpointSystem& system,
                         const EndpointLine* arrival = nullptr,
                         TwinNumberStore* twins = nullptr);

  // For each endpoint destination, what the system keeps for each of its
  // sources (EndpointFacts::lasting_id, else its identifier), by the
  // source's name, as the endpoints are now, and the device each twin's
  // name not present now is kept for (its number's owner); false when they
  // cannot be described. Not while the device is open.
  bool LastingIds(
      std::vector<std::map<std::string, std::string>>* ids) override;

  std::uint32_t GetNumDevs() override;
  // Whether the system left a call unanswered (EndpointSystem::Unanswered),
  // where it can tell.
  bool Unanswered() const override;

 protected:
  std::unique_ptr<Device> OpenDevice(std::uint32_t device_id) override;
  bool ReadControl(Device& device, const TablePlace& place,
                   std::uint32_t* items) override;
  bool WriteControl(Device& device, const TablePlace& place,
                    const std::uint32_t* items) override;
  bool SelectItem(Device& device, const TablePlace& place,
                  std::size_t chosen) override;
  void WriteHeldOf(Device& device, NoticeReporter& notices) override;
  void CloseDevice(std::unique_ptr<Device> device) override;

 private:
  // The line name of each endpoint (by index), twins numbered.
  std::vector<std::string> LineNames(
      const std::vector<EndpointFacts>& endpoints);

  EndpointSystem& system_;
  std::optional<EndpointLine> arrival_;
  TwinNumberStore* twins_;
};

#endif  // KELVARON_MIXER_ENDPOINTS_ENDPOINT_MIXER_H_
