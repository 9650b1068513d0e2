/*
 * Reads and writes one simple mixer element. The constructor gathers the element's Facts and
 * checks the hctl under the mixer for the element's playback and capture Volume and Switch
 * controls. When those are the element's only controls and all are found, it sets direct_ok_, and
 * every Read and Write then uses those controls directly; otherwise they go through the
 * snd_mixer_selem calls channel by channel. Reads report the largest value over the channels,
 * turned into a level with RawToLevel. Writes turn a level into a raw value with LevelToRaw and
 * set every channel.
 */
#include "mixer/alsa/element_io.h"

#include <algorithm>
#include <string>

#include "mixer/mixer_api.h"

namespace {

// The usual name of an element's control: "PCM Playback Volume", and for
// the element "Capture" itself "Capture Volume".
std::string ControlName(const std::string& element, Direction dir,
                        const char* kind) {
  // The element "Capture" gives "Capture Volume", not "Capture Capture Volume".
  if (dir == Direction::kCapture && element == "Capture") {
    return element + " " + kind;
  }
  // For example, "PCM" with playback and "Switch" gives "PCM Playback Switch".
  return element + (dir == Direction::kPlayback ? " Playback " : " Capture ") +
         kind;
}

snd_hctl_elem_t* FindControl(snd_hctl_t* hctl, const std::string& name,
                             unsigned index, snd_ctl_elem_type_t type) {
  snd_ctl_elem_id_t* id = nullptr;
  snd_ctl_elem_id_alloca(&id);
  snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
  snd_ctl_elem_id_set_name(id, name.c_str());
  snd_ctl_elem_id_set_index(id, index);
  // The lookup goes by interface, name and index only; the type check below rejects a same-named
  // control of another type.
  snd_hctl_elem_t* found = snd_hctl_find_elem(hctl, id);
  if (found == nullptr) return nullptr;
  snd_ctl_elem_info_t* info = nullptr;
  snd_ctl_elem_info_alloca(&info);
  if (snd_hctl_elem_info(found, info) < 0 ||
      snd_ctl_elem_info_get_type(info) != type) {
    return nullptr;
  }
  return found;
}

// True when every mixer control of `index` whose name starts with the
// element's name is one of `expected`: then the element is made of those
// controls alone.
bool OnlyTheseControls(snd_hctl_t* hctl, const std::string& element,
                       unsigned index, const std::string (&expected)[4]) {
  // The trailing space keeps, for example, "PCM2 Playback Volume" out of element "PCM".
  const std::string prefix = element + " ";
  for (snd_hctl_elem_t* e = snd_hctl_first_elem(hctl); e != nullptr;
       e = snd_hctl_elem_next(e)) {
    if (snd_hctl_elem_get_interface(e) != SND_CTL_ELEM_IFACE_MIXER ||
        snd_hctl_elem_get_index(e) != index) {
      continue;
    }
    const std::string name = snd_hctl_elem_get_name(e);
    // alsa-lib splits "Capture Source" over the elements it names.
    if (name.compare(0, prefix.size(), prefix) != 0 ||
        name == "Capture Source") {
      continue;
    }
    // Any other control with the prefix, such as "PCM Playback Route", turns the direct path off.
    if (std::find(std::begin(expected), std::end(expected), name) ==
        std::end(expected)) {
      return false;
    }
  }
  return true;
}

bool ControlRange(snd_hctl_elem_t* ctl, long* min, long* max) {
  snd_ctl_elem_info_t* info = nullptr;
  snd_ctl_elem_info_alloca(&info);
  if (snd_hctl_elem_info(ctl, info) < 0) return false;
  *min = snd_ctl_elem_info_get_min(info);
  *max = snd_ctl_elem_info_get_max(info);
  return true;
}

// The largest of the control's values.
bool ReadControl(snd_hctl_elem_t* ctl, long* largest) {
  snd_ctl_elem_info_t* info = nullptr;
  snd_ctl_elem_value_t* value = nullptr;
  snd_ctl_elem_info_alloca(&info);
  snd_ctl_elem_value_alloca(&value);
  if (snd_hctl_elem_info(ctl, info) < 0 || snd_hctl_elem_read(ctl, value) < 0) {
    return false;
  }
  // The channel count comes from the info, since the value record does not carry it.
  const unsigned count = snd_ctl_elem_info_get_count(info);
  if (count == 0) return false;
  *largest = snd_ctl_elem_value_get_integer(value, 0);
  for (unsigned i = 1; i < count; ++i) {
    *largest = std::max(*largest, snd_ctl_elem_value_get_integer(value, i));
  }
  return true;
}

bool WriteControl(snd_hctl_elem_t* ctl, long raw) {
  snd_ctl_elem_info_t* info = nullptr;
  snd_ctl_elem_value_t* value = nullptr;
  snd_ctl_elem_info_alloca(&info);
  snd_ctl_elem_value_alloca(&value);
  if (snd_hctl_elem_info(ctl, info) < 0) return false;
  const unsigned count = snd_ctl_elem_info_get_count(info);
  // The same raw value goes to every channel, and a single write sends them all.
  for (unsigned i = 0; i < count; ++i) {
    snd_ctl_elem_value_set_integer(value, i, raw);
  }
  return snd_hctl_elem_write(ctl, value) >= 0;
}

// The simple mixer's volume range of `elem` in one direction.
bool VolumeRange(snd_mixer_elem_t* elem, Direction dir, long* min, long* max) {
  // A negative result from the simple mixer becomes false.
  return (dir == Direction::kPlayback
              ? snd_mixer_selem_get_playback_volume_range(elem, min, max)
              : snd_mixer_selem_get_capture_volume_range(elem, min, max)) >= 0;
}

snd_mixer_selem_channel_id_t Channel(int c) {
  return static_cast<snd_mixer_selem_channel_id_t>(c);
}

}  // namespace

ElementIo::ElementIo(snd_hctl_t* hctl, snd_mixer_elem_t* elem) : elem_(elem) {
  const ElementFacts facts = Facts();
  // Elements with an exclusive capture switch, enumerated elements, and elements with a common
  // volume or switch always use the simple mixer, and so does an element with no hctl.
  if (hctl == nullptr || facts.capture_switch_exclusive ||
      snd_mixer_selem_is_enumerated(elem) ||
      snd_mixer_selem_has_common_volume(elem) ||
      snd_mixer_selem_has_common_switch(elem)) {
    return;
  }
  // Entry i stands for direction i / 2 (0 playback, 1 capture) and kind i % 2 (VOLUME, SWITCH),
  // the layout of direct_.
  const std::string names[4] = {
      ControlName(facts.name, Direction::kPlayback, "Volume"),
      ControlName(facts.name, Direction::kPlayback, "Switch"),
      ControlName(facts.name, Direction::kCapture, "Volume"),
      ControlName(facts.name, Direction::kCapture, "Switch")};
  const bool has[4] = {facts.playback_volume, facts.playback_switch,
                       facts.capture_volume, facts.capture_switch};
  // Any extra control under the element's name keeps the simple mixer path, before any lookup is
  // made.
  if (!OnlyTheseControls(hctl, facts.name, facts.index, names)) return;
  for (int i = 0; i < 4; ++i) {
    // Controls the element does not offer stay null in direct_.
    if (!has[i]) continue;
    snd_hctl_elem_t* ctl = FindControl(
        hctl, names[i], facts.index,
        i % 2 == 0 ? SND_CTL_ELEM_TYPE_INTEGER : SND_CTL_ELEM_TYPE_BOOLEAN);
    // One missing control leaves direct_ok_ false, so a partly filled direct_ is never used.
    if (ctl == nullptr) return;
    direct_[i / 2][i % 2] = ctl;
  }
  direct_ok_ = true;
}

bool ElementIo::ReadDirect(Direction dir, int kind, long* largest) const {
  return ReadControl(Direct(dir, kind), largest);
}

bool ElementIo::WriteDirect(Direction dir, int kind, long raw) const {
  return WriteControl(Direct(dir, kind), raw);
}

ElementFacts ElementIo::Facts() const {
  ElementFacts facts;
  facts.name = snd_mixer_selem_get_name(elem_);
  facts.index = snd_mixer_selem_get_index(elem_);
  // A common volume or switch is reported as a playback one.
  facts.playback_volume = snd_mixer_selem_has_playback_volume(elem_) ||
                          snd_mixer_selem_has_common_volume(elem_);
  facts.playback_switch = snd_mixer_selem_has_playback_switch(elem_) ||
                          snd_mixer_selem_has_common_switch(elem_);
  facts.capture_volume = snd_mixer_selem_has_capture_volume(elem_);
  facts.capture_switch = snd_mixer_selem_has_capture_switch(elem_);
  if (facts.capture_switch) {
    // Exclusivity, and then the group, are only asked for when a capture switch exists.
    facts.capture_switch_exclusive =
        snd_mixer_selem_has_capture_switch_exclusive(elem_);
    if (facts.capture_switch_exclusive) {
      facts.capture_group = snd_mixer_selem_get_capture_group(elem_);
    }
  }
  if (snd_mixer_selem_is_enum_capture(elem_)) {
    facts.capture_enum = true;
    const int items = snd_mixer_selem_get_enum_items(elem_);
    for (int i = 0; i < items; ++i) {
      char item[MIXER_LONG_NAME_CHARS] = {};
      // Passing sizeof item - 1 keeps the last byte zero, so the name stays terminated even when
      // it fills the buffer.
      if (snd_mixer_selem_get_enum_item_name(elem_, static_cast<unsigned>(i),
                                             sizeof item - 1, item) < 0) {
        // One failed name empties the list, so the list is either complete or empty.
        facts.enum_items.clear();
        break;
      }
      facts.enum_items.emplace_back(item);
    }
  }
  return facts;
}

bool ElementIo::ReadVolume(Direction dir, std::uint32_t* level) const {
  long min = 0, max = 0, best = 0;
  if (direct_ok_) {
    // The range is read on each call rather than kept.
    if (!ControlRange(Direct(dir, VOLUME), &min, &max) ||
        !ReadDirect(dir, VOLUME, &best)) {
      return false;
    }
    *level = RawToLevel(best, min, max);
    return true;
  }
  const bool play = dir == Direction::kPlayback;
  if (!VolumeRange(elem_, dir, &min, &max)) return false;
  bool any = false;
  // Channels the element lacks, or whose read fails, are skipped; the read fails only when no
  // channel answers.
  for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c) {
    long value = 0;
    if (!(play ? snd_mixer_selem_has_playback_channel(elem_, Channel(c))
               : snd_mixer_selem_has_capture_channel(elem_, Channel(c))) ||
        (play ? snd_mixer_selem_get_playback_volume(elem_, Channel(c), &value)
              : snd_mixer_selem_get_capture_volume(elem_, Channel(c), &value)) <
            0) {
      continue;
    }
    // The first channel that answers seeds best.
    best = any ? std::max(best, value) : value;
    any = true;
  }
  if (!any) return false;
  *level = RawToLevel(best, min, max);
  return true;
}

bool ElementIo::WriteVolume(Direction dir, std::uint32_t level) const {
  long min = 0, max = 0, raw = 0;
  if (direct_ok_) {
    // A false from LevelToRaw stops the call before anything is written.
    return ControlRange(Direct(dir, VOLUME), &min, &max) &&
           LevelToRaw(level, min, max, &raw) && WriteDirect(dir, VOLUME, raw);
  }
  if (!VolumeRange(elem_, dir, &min, &max) ||
      !LevelToRaw(level, min, max, &raw)) {
    return false;
  }
  return (dir == Direction::kPlayback
              ? snd_mixer_selem_set_playback_volume_all(elem_, raw)
              : snd_mixer_selem_set_capture_volume_all(elem_, raw)) >= 0;
}

bool ElementIo::ReadSwitch(Direction dir, bool* on) const {
  if (direct_ok_) {
    long largest = 0;
    if (!ReadDirect(dir, SWITCH, &largest)) return false;
    *on = largest != 0;
    return true;
  }
  const bool play = dir == Direction::kPlayback;
  bool any = false;
  *on = false;
  for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c) {
    int value = 0;
    if (!(play ? snd_mixer_selem_has_playback_channel(elem_, Channel(c))
               : snd_mixer_selem_has_capture_channel(elem_, Channel(c))) ||
        (play ? snd_mixer_selem_get_playback_switch(elem_, Channel(c), &value)
              : snd_mixer_selem_get_capture_switch(elem_, Channel(c), &value)) <
            0) {
      continue;
    }
    any = true;
    if (value) *on = true;
  }
  return any;
}

bool ElementIo::WriteSwitch(Direction dir, bool on) const {
  // The direct path writes 1 or 0 to every channel in one write.
  if (direct_ok_) return WriteDirect(dir, SWITCH, on ? 1 : 0);
  return (dir == Direction::kPlayback
              ? snd_mixer_selem_set_playback_switch_all(elem_, on ? 1 : 0)
              : snd_mixer_selem_set_capture_switch_all(elem_, on ? 1 : 0)) >= 0;
}

bool ElementIo::ReadEnum(unsigned* item) const {
  // Only the front-left channel is read, as the element's single item.
  return snd_mixer_selem_get_enum_item(elem_, SND_MIXER_SCHN_FRONT_LEFT,
                                       item) >= 0;
}

bool ElementIo::WriteEnum(unsigned item) const {
  bool any = false;
  for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c) {
    unsigned current = 0;
    // The first channel whose item cannot be read is taken as the end of the element's channels;
    // for example, a two-channel element sets channels 0 and 1 and stops at 2.
    if (snd_mixer_selem_get_enum_item(elem_, Channel(c), &current) < 0) break;
    // A failed set returns false even after earlier channels were changed.
    if (snd_mixer_selem_set_enum_item(elem_, Channel(c), item) < 0) {
      return false;
    }
    any = true;
  }
  // false when not even channel 0 could be read.
  return any;
}
