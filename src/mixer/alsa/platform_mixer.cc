// The mixer operations over ALSA's simple mixer interface (alsa-lib).
//
// Devices: 0 is the control device "default" (what `amixer` uses without
// -D: a sound server's plugin on a desktop, card 0 elsewhere), then the
// cards hw:0, hw:1, ...; only those that open are counted and numbered.
// An open device reads its controls once into a ControlCache
// (control_cache.h), runs alsa-lib's simple mixer on that cache, and builds
// the card model (card_model.h) from the simple mixer's elements; every later
// call looks only at that model, and reads and writes the elements through
// element_io.h. Reads are answered from the cache; only writes reach the
// device. Every call that can wait for the device is bounded
// (bounded_wait.h).
#include <alsa/asoundlib.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mixer/alsa/alsa_mixer.h"
#include "mixer/alsa/card_model.h"
#include "mixer/alsa/control_cache.h"
#include "mixer/alsa/element_io.h"
#include "mixer/bounded_wait.h"
#include "mixer/line_ids.h"
#include "mixer/mixer_codes.h"

namespace {

// alsa-lib reports some failures (a server that does not answer, a missing
// plugin) on stderr itself; the tool tells its failures through its own
// notices only.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Keeps the libraries under alsa-lib off stderr as well: the PulseAudio
// client library writes its own messages there (such as "Failed to load
// cookie file" for a user whose home it cannot write to), whatever its log
// level. They go to the system log instead, unless the user has asked for a
// log level of their own.
void QuietSoundLibraries() {
  snd_lib_error_set_handler(SilentAlsaError);
  if (getenv("PULSE_LOG") == nullptr) setenv("PULSE_LOG_SYSLOG", "1", 0);
}

snd_ctl_t* OpenControlDevice(const std::string& name) {
  snd_ctl_t* ctl = nullptr;
  return snd_ctl_open(&ctl, name.c_str(), 0) < 0 ? nullptr : ctl;
}

// One open device: the control device, the cache of its controls, and the
// simple mixer on that cache.
struct Device {
  snd_ctl_t* ctl = nullptr;
  std::unique_ptr<ControlCache> cache;
  snd_mixer_t* mixer = nullptr;
  snd_hctl_t* hctl = nullptr;  // the cache as the mixer holds it
  std::vector<ElementIo> elements;
  CardModel model;

  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device() {
    if (mixer != nullptr) snd_mixer_close(mixer);  // closes hctl and the cache
    cache.reset();
    if (ctl != nullptr) snd_ctl_close(ctl);
  }

  // Reads the controls of `ctl` and loads the simple mixer from them.
  bool Load() {
    {
      BoundedWait wait("mixerOpen error");
      cache = ControlCache::Read(ctl);
    }
    if (cache == nullptr || snd_mixer_open(&mixer, 0) < 0) return false;
    if (snd_hctl_open_ctl(&hctl, cache->handle()) < 0) return false;
    if (snd_mixer_attach_hctl(mixer, hctl) < 0) {  // closes hctl on failure
      hctl = nullptr;
      return false;
    }
    return snd_mixer_selem_register(mixer, nullptr, nullptr) >= 0 &&
           snd_mixer_load(mixer) >= 0;
  }

  // The line of `id`, or nullptr when there is none.
  const ModelLine* Line(std::uint32_t id) const {
    const std::uint32_t d = id / LINE_STRIDE;
    const std::uint32_t slot = id % LINE_STRIDE;
    if (d >= model.destinations.size()) return nullptr;
    const ModelDestination& dest = model.destinations[d];
    if (slot == 0) return &dest.line;
    if (slot - 1 >= dest.sources.size()) return nullptr;
    return &dest.sources[slot - 1];
  }
  const ElementIo& Element(int i) const {
    return elements[static_cast<std::size_t>(i)];
  }
};

// The selection list: item i is 1 when source i is recorded.
bool ReadList(const Device& dev, const ModelDestination& dest,
              std::uint32_t* items) {
  if (dest.list_enum >= 0) {
    unsigned current = 0;
    if (!dev.Element(dest.list_enum).ReadEnum(&current)) return false;
    for (std::size_t i = 0; i < dest.sources.size(); ++i) {
      items[i] = i == current ? 1 : 0;
    }
    return true;
  }
  for (std::size_t i = 0; i < dest.list_elements.size(); ++i) {
    bool on = false;
    if (!dev.Element(dest.list_elements[i])
             .ReadSwitch(Direction::kCapture, &on)) {
      return false;
    }
    items[i] = on ? 1 : 0;
  }
  return true;
}

bool WriteList(const Device& dev, const ModelDestination& dest,
               const std::uint32_t* items) {
  const std::size_t count = dest.sources.size();
  if (dest.list == ListKind::kSingle) {
    // One source, and only one, can be recorded from a single-select list.
    const std::uint32_t* end = items + count;
    if (std::count_if(items, end, [](std::uint32_t v) { return v != 0; }) !=
        1) {
      return false;
    }
    const auto chosen = static_cast<std::size_t>(
        std::find_if(items, end, [](std::uint32_t v) { return v != 0; }) -
        items);
    if (dest.list_enum >= 0) {
      return dev.Element(dest.list_enum)
          .WriteEnum(static_cast<unsigned>(chosen));
    }
    return dev.Element(dest.list_elements[chosen])
        .WriteSwitch(Direction::kCapture, true);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!dev.Element(dest.list_elements[i])
             .WriteSwitch(Direction::kCapture, items[i] != 0)) {
      return false;
    }
  }
  return true;
}

class AlsaCardMixer : public MixerApi {
 public:
  ~AlsaCardMixer() override { CloseFirst(); }

  std::uint32_t GetNumDevs() override {
    ListDevices();
    return static_cast<std::uint32_t>(names_.size());
  }

  std::uint32_t Open(std::uint32_t device_id, MixerHandle* handle) override {
    if (names_.empty()) ListDevices();
    if (device_id >= names_.size()) return MIXER_FAILED;
    auto device = std::make_unique<Device>();
    if (device_id == 0 && device_zero_ctl_ != nullptr) {
      device->ctl = device_zero_ctl_;  // opened by GetNumDevs just before
      device_zero_ctl_ = nullptr;
    } else {
      BoundedWait wait("mixerOpen error");
      device->ctl = OpenControlDevice(names_[device_id]);
      if (device->ctl == nullptr) return MIXER_FAILED;
    }
    if (!device->Load()) {
      BoundedWait wait("mixerOpen error");
      device.reset();
      return MIXER_FAILED;
    }
    std::vector<ElementFacts> facts;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(device->mixer);
         e != nullptr; e = snd_mixer_elem_next(e)) {
      device->elements.emplace_back(device->hctl, e);
      facts.push_back(device->elements.back().Facts());
    }
    device->model = BuildCardModel(facts);
    *handle = reinterpret_cast<MixerHandle>(device.get());
    open_.push_back(std::move(device));
    return MIXER_OK;
  }

  std::uint32_t GetDevCaps(MixerHandle handle, MixerCaps* caps) override {
    const Device* dev = Find(handle);
    if (dev == nullptr) return MIXER_FAILED;
    caps->cDestinations =
        static_cast<std::uint32_t>(dev->model.destinations.size());
    return MIXER_OK;
  }

  std::uint32_t GetLineInfo(MixerHandle handle, MixerLine* line,
                            std::uint32_t flags) override {
    const Device* dev = Find(handle);
    if (dev == nullptr ||
        line->dwDestination >= dev->model.destinations.size()) {
      return MIXER_FAILED;
    }
    const ModelDestination& dest = dev->model.destinations[line->dwDestination];
    std::uint32_t slot = 0;
    if (!SlotOfQuery(*line, flags, dest.sources.size(), &slot)) {
      return MIXER_FAILED;
    }
    const ModelLine& found = slot == 0 ? dest.line : dest.sources[slot - 1];
    line->dwLineID = line->dwDestination * LINE_STRIDE + slot;
    line->cConnections =
        slot == 0 ? static_cast<std::uint32_t>(dest.sources.size()) : 0;
    line->cControls = (found.volume.present() ? 1u : 0u) +
                      (found.mute.present() ? 1u : 0u) +
                      (slot == 0 && dest.list != ListKind::kNone ? 1u : 0u);
    std::snprintf(line->szName, sizeof line->szName, "%s", found.name.c_str());
    return MIXER_OK;
  }

  std::uint32_t GetLineControls(MixerHandle handle, MixerLineControls* controls,
                                std::uint32_t flags) override {
    const Device* dev = Find(handle);
    if (dev == nullptr ||
        (flags & QUERY_MASK) != MIXER_GETLINECONTROLSF_ONEBYTYPE) {
      return MIXER_FAILED;
    }
    const ModelLine* line = dev->Line(controls->dwLineID);
    if (line == nullptr) return MIXER_FAILED;
    const ModelDestination& dest =
        dev->model.destinations[controls->dwLineID / LINE_STRIDE];
    const bool is_destination = controls->dwLineID % LINE_STRIDE == 0;
    std::uint32_t kind = 0;
    std::uint32_t items = 0;
    switch (controls->dwControlType) {
      case MIXERCONTROL_CONTROLTYPE_VOLUME:
        if (!line->volume.present()) return MIXER_FAILED;
        kind = KIND_VOLUME;
        break;
      case MIXERCONTROL_CONTROLTYPE_MUTE:
        if (!line->mute.present()) return MIXER_FAILED;
        kind = KIND_MUTE;
        break;
      case MIXERCONTROL_CONTROLTYPE_MIXER:
      case MIXERCONTROL_CONTROLTYPE_MUX:
        if (!is_destination ||
            dest.list !=
                (controls->dwControlType == MIXERCONTROL_CONTROLTYPE_MUX
                     ? ListKind::kSingle
                     : ListKind::kMultiple)) {
          return MIXER_FAILED;
        }
        kind = KIND_LIST;
        items = static_cast<std::uint32_t>(dest.sources.size());
        break;
      default: return MIXER_FAILED;
    }
    controls->control.dwControlID = controls->dwLineID * CONTROL_KINDS + kind;
    controls->control.dwControlType = controls->dwControlType;
    controls->control.cMultipleItems = items;
    return MIXER_OK;
  }

  std::uint32_t GetControlDetails(MixerHandle handle,
                                  MixerControlDetails* details,
                                  std::uint32_t) override {
    Target t;
    if (!Resolve(handle, *details, t)) return MIXER_FAILED;
    std::uint32_t* items = details->paDetails;
    switch (t.kind) {
      case KIND_VOLUME:
        return t.dev->Element(t.line->volume.element)
                       .ReadVolume(t.line->volume.direction, &items[0])
                   ? MIXER_OK
                   : MIXER_FAILED;
      case KIND_MUTE: {
        bool on = false;
        if (!t.dev->Element(t.line->mute.element)
                 .ReadSwitch(t.line->mute.direction, &on)) {
          return MIXER_FAILED;
        }
        items[0] = on ? 0 : 1;
        return MIXER_OK;
      }
      default:
        return ReadList(*t.dev, *t.dest, items) ? MIXER_OK : MIXER_FAILED;
    }
  }

  std::uint32_t SetControlDetails(MixerHandle handle,
                                  const MixerControlDetails* details,
                                  std::uint32_t) override {
    Target t;
    if (!Resolve(handle, *details, t)) return MIXER_FAILED;
    const std::uint32_t* items = details->paDetails;
    bool written = false;
    {
      // A single-select list's write is told as the line writer tells it,
      // with the system's own spelling, "eror".
      BoundedWait wait(t.kind == KIND_LIST && t.dest->list == ListKind::kSingle
                           ? "mixerSetControlDetails eror"
                           : "mixerSetControlDetails error");
      switch (t.kind) {
        case KIND_VOLUME:
          written = t.dev->Element(t.line->volume.element)
                        .WriteVolume(t.line->volume.direction, items[0]);
          break;
        case KIND_MUTE:
          written = t.dev->Element(t.line->mute.element)
                        .WriteSwitch(t.line->mute.direction, items[0] == 0);
          break;
        default: written = WriteList(*t.dev, *t.dest, items); break;
      }
    }
    // Brings every element that shares a written control (the sources of a
    // "Capture Source" choice) up to date before anything is judged from it.
    snd_mixer_handle_events(t.dev->mixer);
    return written ? MIXER_OK : MIXER_FAILED;
  }

  std::uint32_t Close(MixerHandle handle) override {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      if (reinterpret_cast<MixerHandle>(it->get()) == handle) {
        BoundedWait wait("mixerClose error");
        open_.erase(it);
        return MIXER_OK;
      }
    }
    return MIXER_FAILED;
  }

 private:
  // What a details request addresses.
  struct Target {
    const Device* dev = nullptr;
    const ModelDestination* dest = nullptr;
    const ModelLine* line = nullptr;
    std::uint32_t kind = 0;
  };

  Device* Find(MixerHandle handle) const {
    for (const auto& dev : open_) {
      if (reinterpret_cast<MixerHandle>(dev.get()) == handle) return dev.get();
    }
    return nullptr;
  }

  // Checks that the request fits its control: one channel, 4-byte items, as
  // many items as the control has.
  bool Resolve(MixerHandle handle, const MixerControlDetails& details,
               Target& t) const {
    t.dev = Find(handle);
    if (t.dev == nullptr || details.paDetails == nullptr ||
        details.cChannels != 1 || details.cbDetails != sizeof(std::uint32_t)) {
      return false;
    }
    const std::uint32_t line_id = details.dwControlID / CONTROL_KINDS;
    t.kind = details.dwControlID % CONTROL_KINDS;
    t.line = t.dev->Line(line_id);
    if (t.line == nullptr) return false;
    t.dest = &t.dev->model.destinations[line_id / LINE_STRIDE];
    switch (t.kind) {
      case KIND_VOLUME:
        return t.line->volume.present() && details.cMultipleItems == 0;
      case KIND_MUTE:
        return t.line->mute.present() && details.cMultipleItems == 0;
      default:
        return line_id % LINE_STRIDE == 0 && t.dest->list != ListKind::kNone &&
               details.cMultipleItems == t.dest->sources.size();
    }
  }

  // Finds the devices that open: "default", then each card. The first one
  // is kept open for the Open(0) that normally follows.
  void ListDevices() {
    CloseFirst();
    names_.clear();
    QuietSoundLibraries();
    BoundedWait wait("mixerGetNumDevs error");
    std::vector<std::string> candidates = {"default"};
    int card = -1;
    while (snd_card_next(&card) >= 0 && card >= 0) {
      candidates.push_back("hw:" + std::to_string(card));
    }
    for (const std::string& name : candidates) {
      snd_ctl_t* ctl = OpenControlDevice(name);
      if (ctl == nullptr) continue;
      if (names_.empty()) {
        device_zero_ctl_ = ctl;
      } else {
        snd_ctl_close(ctl);
      }
      names_.push_back(name);
    }
  }

  void CloseFirst() {
    if (device_zero_ctl_ == nullptr) return;
    BoundedWait wait("mixerClose error");
    snd_ctl_close(device_zero_ctl_);
    device_zero_ctl_ = nullptr;
  }

  std::vector<std::string> names_;
  // Device 0's control handle, opened while counting the devices and kept
  // for the Open that follows, so a run opens it once.
  snd_ctl_t* device_zero_ctl_ = nullptr;
  std::vector<std::unique_ptr<Device>> open_;
};

}  // namespace

MixerApi& AlsaMixer() {
  static AlsaCardMixer mixer;
  return mixer;
}
