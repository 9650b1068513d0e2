// One simple mixer element as the backend sees it: what it offers (for the
// card model) and how its volumes, switches and enumerated item are read and
// written.
//
// Values read are the largest over the element's channels (a line sounds
// when any of its channels does); values written go to every channel.
// The element lives on a ControlCache (control_cache.h): reads and queries
// are answered from memory, and only writes reach the device.
#ifndef KELVARON_MIXER_ALSA_ELEMENT_IO_H_
#define KELVARON_MIXER_ALSA_ELEMENT_IO_H_

#include <alsa/asoundlib.h>

#include <cstdint>

#include "mixer/alsa/card_model.h"

class ElementIo {
 public:
  // `hctl` is the control layer under the mixer the element belongs to.
  ElementIo(snd_hctl_t* hctl, snd_mixer_elem_t* elem);

  ElementFacts Facts() const;

  // Levels are 0..MAX_LEVEL over the element's range; WriteVolume refuses
  // a level above it.
  bool ReadVolume(Direction dir, std::uint32_t* level) const;
  bool WriteVolume(Direction dir, std::uint32_t level) const;
  bool ReadSwitch(Direction dir, bool* on) const;
  bool WriteSwitch(Direction dir, bool on) const;
  // The enumerated element's item (on its first channel when read).
  bool ReadEnum(unsigned* item) const;
  bool WriteEnum(unsigned item) const;

 private:
  enum { VOLUME = 0, SWITCH = 1 };
  snd_hctl_elem_t* Direct(Direction dir, int kind) const {
    return direct_[dir == Direction::kPlayback ? 0 : 1][kind];
  }

  snd_mixer_elem_t* elem_;
  // The controls that alone make up the element, by direction and kind,
  // when they were all found (`direct_ok_`). Such an element is read and
  // written through them: one write then sets every channel, where the
  // simple mixer writes channel by channel and rewrites every control of
  // the element each time (each write a round trip to a sound server).
  snd_hctl_elem_t* direct_[2][2] = {};
  bool direct_ok_ = false;
  bool ReadDirect(Direction dir, int kind, long* largest) const;
  bool WriteDirect(Direction dir, int kind, long raw) const;
};

#endif  // KELVARON_MIXER_ALSA_ELEMENT_IO_H_
