// The one seam between the core (the walk and the line writer) and a mixer.
//
// A backend implements the eight operations of MixerApi over a real or a
// simulated device. What it can do beyond them is its capabilities
// (capabilities.h), filled in where it is made: it may hold its writes
// until the device closes (WriteHeld). The core calls nothing else of the
// mixer. The model every backend presents:
//   - devices numbered from 0; the core only ever opens device 0;
//   - each device has cDestinations destination lines, numbered from 0;
//   - each destination line has cConnections source lines, numbered from 0;
//   - every line has a full name (szName), a line identifier unique within
//     the device (dwLineID), a count of controls (cControls) and flags that
//     say what it is (fdwKind: KELVARON_LINEF_*, mixer_codes.h);
//   - controls are found by line identifier and control type, and hold runs of
//     32-bit items: max(1, cMultipleItems) per channel.
//
// Contract, for every backend:
//   - Every operation but GetNumDevs returns 0 (MIXER_OK) for success and any
//     nonzero code for failure; the core never looks at which code came back.
//     On failure the output record may have been written to in part.
//   - Flags and control type codes are those of mixer_codes.h and are passed
//     through exactly as the core gives them.
//   - GetLineInfo fills szName (NUL-terminated, at most MIXER_LONG_NAME_CHARS
//     bytes with the NUL), dwLineID, cControls, cConnections and fdwKind; for
//     a source query it reads dwDestination and dwSource, for a destination
//     query dwDestination alone.
//   - A destination line flagged KELVARON_LINEF_SELECTED_SOURCE shares the
//     volume and mute controls of the source selected in its MUX list, and a
//     write to that list moves it: what a run does to such a line follows
//     from its writes, as for the communications list below.
//   - GetLineControls with MIXER_GETLINECONTROLSF_ONEBYTYPE looks up the
//     control of type dwControlType on line dwLineID and fills the one result
//     record. cControls is the line's own control count and may be 0; a line
//     without a control of that type is a failure (nonzero result), never a
//     success with an empty record.
//   - GetControlDetails writes, and SetControlDetails reads, exactly
//     cChannels * max(1, cMultipleItems) items at paDetails (cbDetails is 4).
//     A request whose dwControlID, cChannels, cMultipleItems or cbDetails does
//     not fit the control is a failure, and no item is touched.
//   - A destination line with a single-select list (MUX) may have a
//     communications list as well (KELVARON_CONTROLTYPE_COMMUNICATIONS,
//     mixer_codes.h): one item for each item of the MUX list, exactly one of
//     them selected (nonzero); a write that selects other than one is a
//     failure. A write to it changes nothing else; a write to the MUX list
//     selects the same item in it too (a device made the default is the
//     default for calls as well), so that what a run does to both lists
//     follows from its writes. A backend without a default for calls has no
//     such list, and the core then takes an entry marked "C" as one without
//     a mark.
//   - A line that sets several streams of sound at once (a program of the
//     endpoint mixer) may have a streams control
//     (KELVARON_CONTROLTYPE_STREAMS, mixer_codes.h) that reads each stream's
//     level and mute apart; a write to it is a failure.
//   - A line whose sound can be sent to a playback device (a program of the
//     endpoint mixer, where the system can move its streams) has a route
//     control (KELVARON_CONTROLTYPE_ROUTE, mixer_codes.h): cMultipleItems is
//     the number of sources of destination 0, its items theirs in their
//     order; for a line flagged KELVARON_LINEF_RECORDING (a program
//     recording), of destination 1, the recording devices. A read selects
//     (nonzero) the one item of the device all the line's streams play on, or
//     none when they play on several or it is not known. A write must select
//     exactly one item, else it is a failure; it sends every stream of the line
//     to that device, and fails when one of them is refused (the others are
//     sent all the same). A line without one cannot be routed, and the core
//     then applies the rest of an entry that asks for a route.
#ifndef KELVARON_MIXER_MIXER_API_H_
#define KELVARON_MIXER_MIXER_API_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mixer/capabilities.h"

class NoticeReporter;

// A line's full name holds at most this many bytes, its NUL included.
constexpr int MIXER_LONG_NAME_CHARS = 64;

// What Open hands out and every later call takes; its meaning is the
// backend's.
using MixerHandle = std::uintptr_t;

struct MixerCaps {
  std::uint32_t cDestinations = 0;
};

struct MixerLine {
  std::uint32_t dwDestination = 0;
  std::uint32_t dwSource = 0;
  std::uint32_t dwLineID = 0;
  std::uint32_t cConnections = 0;
  std::uint32_t cControls = 0;
  std::uint32_t fdwKind = 0;  // KELVARON_LINEF_* (mixer_codes.h)
  char szName[MIXER_LONG_NAME_CHARS] = {};
};

struct MixerControl {
  std::uint32_t dwControlID = 0;
  std::uint32_t dwControlType = 0;
  std::uint32_t cMultipleItems = 0;
};

// A lookup of one control: the core fills dwLineID, dwControlType and
// cControls; the backend fills control.
struct MixerLineControls {
  std::uint32_t dwLineID = 0;
  std::uint32_t dwControlType = 0;
  std::uint32_t cControls = 0;
  MixerControl control;
};

struct MixerControlDetails {
  std::uint32_t dwControlID = 0;
  std::uint32_t cChannels = 0;
  std::uint32_t cMultipleItems = 0;
  std::uint32_t cbDetails = 0;
  std::uint32_t* paDetails = nullptr;
};

class MixerApi {
 public:
  virtual ~MixerApi() = default;

  // What this mixer can do beyond the eight operations; the calls below
  // are asked only of a mixer that has their capability, and do nothing
  // (or fail) elsewhere.
  const Capabilities& capabilities() const { return capabilities_; }

  // Number of mixer devices; 0 when there is none.
  virtual std::uint32_t GetNumDevs() = 0;
  // Opens device `device_id` (no callback, no instance data, flags 0).
  virtual std::uint32_t Open(std::uint32_t device_id, MixerHandle* handle) = 0;
  // The open handle stands for the device identifier.
  virtual std::uint32_t GetDevCaps(MixerHandle handle, MixerCaps* caps) = 0;
  virtual std::uint32_t GetLineInfo(MixerHandle handle, MixerLine* line,
                                    std::uint32_t flags) = 0;
  virtual std::uint32_t GetLineControls(MixerHandle handle,
                                        MixerLineControls* controls,
                                        std::uint32_t flags) = 0;
  virtual std::uint32_t GetControlDetails(MixerHandle handle,
                                          MixerControlDetails* details,
                                          std::uint32_t flags) = 0;
  virtual std::uint32_t SetControlDetails(MixerHandle handle,
                                          const MixerControlDetails* details,
                                          std::uint32_t flags) = 0;
  virtual std::uint32_t Close(MixerHandle handle) = 0;

  // A backend may hold the writes to a device until it has them all, and
  // then write each part of the device that changes once, with its final
  // state; reads see what was written meanwhile (Capabilities::held_writes).
  // This writes what is held for the open device now, telling each write
  // that fails to `notices` with its notice. Close writes what is still
  // held.
  virtual void WriteHeld(MixerHandle /*handle*/, NoticeReporter& /*notices*/) {}

  // Whether the system behind the mixer has failed to answer since the
  // device was last opened (it could not be reached, went away, or left a
  // call unanswered past its bound): unlike a refusal, such a failure may
  // pass (Capabilities::retries). kelvaronctl asks it, not the walk.
  virtual bool Unanswered() const { return false; }

  // For each destination from 0 whose sources are devices that come and go,
  // what the system keeps for each of its sources to tell devices of one
  // name apart (a bus path, a server name, an endpoint identifier), by the
  // source's name, as they are now, and by each name kept for a device not
  // present now, that device's (a destination past the end has none);
  // false when they cannot be read (Capabilities::lasting_ids). Not while
  // the device is open. kelvaronctl asks it, not the walk.
  virtual bool LastingIds(
      std::vector<std::map<std::string, std::string>>* /*ids*/) {
    return false;
  }

 protected:
  Capabilities capabilities_;
};

#endif  // KELVARON_MIXER_MIXER_API_H_
