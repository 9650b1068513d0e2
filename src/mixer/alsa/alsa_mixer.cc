// The mixer operations over ALSA's simple mixer interface (alsa-lib).
//
// Devices: 0 is the control device "default" (what `amixer` uses without
// -D: a sound server's plugin on a desktop, card 0 elsewhere), then the
// cards hw:0, hw:1, ...; only those that open are counted and numbered.
// An open device reads its controls once into a ControlCache
// (control_cache.h), runs alsa-lib's simple mixer on that cache, and builds
// the card model (card_model.h) from the simple mixer's elements, and the
// table (table_mixer.h) that answers every later call from that model; the
// elements are read and written through element_io.h. Reads are answered from
// the cache; only writes reach the device. Every call that can wait for the
// device is bounded (bounded_wait.h). alsa-lib's own messages go where the
// program's main() sent them (mixer_policies.h).
#include "mixer/alsa/alsa_mixer.h"

#include <alsa/asoundlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mixer/alsa/card_model.h"
#include "mixer/alsa/control_cache.h"
#include "mixer/alsa/element_io.h"
#include "mixer/bounded_wait.h"
#include "mixer/line_ids.h"
#include "mixer/mixer_codes.h"
#include "mixer/table_mixer.h"
#include "notice/notice_texts.h"

namespace {

snd_ctl_t* OpenControlDevice(const std::string& name) {
  snd_ctl_t* ctl = nullptr;
  return snd_ctl_open(&ctl, name.c_str(), 0) < 0 ? nullptr : ctl;
}

// One open device: the control device, the cache of its controls, and the
// simple mixer on that cache.
struct CardDevice : TableMixer::Device {
  snd_ctl_t* ctl = nullptr;
  std::unique_ptr<ControlCache> cache;
  snd_mixer_t* mixer = nullptr;
  snd_hctl_t* hctl = nullptr;  // the cache as the mixer holds it
  std::vector<ElementIo> elements;
  CardModel model;

  CardDevice() = default;
  CardDevice(const CardDevice&) = delete;
  CardDevice& operator=(const CardDevice&) = delete;
  ~CardDevice() override {
    if (mixer != nullptr) snd_mixer_close(mixer);  // closes hctl and the cache
    cache.reset();
    if (ctl != nullptr) snd_ctl_close(ctl);
  }

  // Reads the controls of `ctl` and loads the simple mixer from them.
  bool Load() {
    {
      BoundedWait wait(NOTICE_OPEN);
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

  const ModelLine& Line(const TablePlace& place) const {
    return LineAt(model.destinations, place);
  }
  const ElementIo& Element(int i) const {
    return elements[static_cast<std::size_t>(i)];
  }
};

// The line of identifier `id` with its volume and mute controls.
TableLine TableOfLine(const ModelLine& line, std::uint32_t id) {
  TableLine out{line.name, id, {}, 0};  // a line of its own, that stays
  if (line.volume.present()) {
    out.controls.push_back(
        {id * CONTROL_KINDS + KIND_VOLUME, MIXERCONTROL_CONTROLTYPE_VOLUME, 0});
  }
  if (line.mute.present()) {
    out.controls.push_back(
        {id * CONTROL_KINDS + KIND_MUTE, MIXERCONTROL_CONTROLTYPE_MUTE, 0});
  }
  return out;
}

// The table of the card: a destination's selection list is a control of its
// own line, one item per source.
MixerTable TableOfCard(const CardModel& model) {
  MixerTable table;
  for (std::size_t d = 0; d < model.destinations.size(); ++d) {
    const ModelDestination& dest = model.destinations[d];
    const auto base = static_cast<std::uint32_t>(d) * LINE_STRIDE;
    TableDestination out{TableOfLine(dest.line, base), {}};
    if (dest.list != ListKind::kNone) {
      out.line.controls.push_back(
          {base * CONTROL_KINDS + KIND_LIST,
           dest.list == ListKind::kSingle ? MIXERCONTROL_CONTROLTYPE_MUX
                                          : MIXERCONTROL_CONTROLTYPE_MIXER,
           static_cast<std::uint32_t>(dest.sources.size())});
    }
    for (std::size_t s = 0; s < dest.sources.size(); ++s) {
      out.sources.push_back(TableOfLine(
          dest.sources[s], base + static_cast<std::uint32_t>(s) + 1));
    }
    table.destinations.push_back(std::move(out));
  }
  return table;
}

// The selection list: item i is 1 when source i is recorded.
bool ReadList(const CardDevice& dev, const ModelDestination& dest,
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

// A multiple-select list: item i records source i.
bool WriteList(const CardDevice& dev, const ModelDestination& dest,
               const std::uint32_t* items) {
  const std::size_t count = dest.sources.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!dev.Element(dest.list_elements[i])
             .WriteSwitch(Direction::kCapture, items[i] != 0)) {
      return false;
    }
  }
  return true;
}

// Makes a write within a bound, then brings every element that shares a
// written control (the sources of a "Capture Source" choice) up to date
// before anything is judged from it.
template <typename Write>
bool Written(const CardDevice& dev, const char* notice, Write write) {
  bool written = false;
  {
    BoundedWait wait(notice);
    written = write();
  }
  snd_mixer_handle_events(dev.mixer);
  return written;
}

class AlsaCardMixer : public TableMixer {
 public:
  ~AlsaCardMixer() override { CloseFirst(); }

  std::uint32_t GetNumDevs() override {
    ListDevices();
    return static_cast<std::uint32_t>(names_.size());
  }

 protected:
  std::unique_ptr<TableMixer::Device> OpenDevice(
      std::uint32_t device_id) override {
    if (names_.empty()) ListDevices();
    if (device_id >= names_.size()) return nullptr;
    auto device = std::make_unique<CardDevice>();
    if (device_id == 0 && device_zero_ctl_ != nullptr) {
      device->ctl = device_zero_ctl_;  // opened by GetNumDevs just before
      device_zero_ctl_ = nullptr;
    } else {
      BoundedWait wait(NOTICE_OPEN);
      device->ctl = OpenControlDevice(names_[device_id]);
      if (device->ctl == nullptr) return nullptr;
    }
    if (!device->Load()) {
      BoundedWait wait(NOTICE_OPEN);
      device.reset();
      return nullptr;
    }
    std::vector<ElementFacts> facts;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(device->mixer);
         e != nullptr; e = snd_mixer_elem_next(e)) {
      device->elements.emplace_back(device->hctl, e);
      facts.push_back(device->elements.back().Facts());
    }
    device->model = BuildCardModel(facts);
    device->table = TableOfCard(device->model);
    return device;
  }

  bool ReadControl(TableMixer::Device& device, const TablePlace& place,
                   std::uint32_t* items) override {
    const CardDevice& dev = static_cast<const CardDevice&>(device);
    const ModelLine& line = dev.Line(place);
    switch (ControlAt(dev.table, place).type) {
      case MIXERCONTROL_CONTROLTYPE_VOLUME:
        return dev.Element(line.volume.element)
            .ReadVolume(line.volume.direction, &items[0]);
      case MIXERCONTROL_CONTROLTYPE_MUTE: {
        bool on = false;
        if (!dev.Element(line.mute.element)
                 .ReadSwitch(line.mute.direction, &on)) {
          return false;
        }
        items[0] = on ? 0 : 1;
        return true;
      }
      default:
        return ReadList(dev, dev.model.destinations[place.destination], items);
    }
  }

  bool WriteControl(TableMixer::Device& device, const TablePlace& place,
                    const std::uint32_t* items) override {
    const CardDevice& dev = static_cast<const CardDevice&>(device);
    const ModelLine& line = dev.Line(place);
    return Written(dev, NOTICE_WRITE, [&] {
      switch (ControlAt(dev.table, place).type) {
        case MIXERCONTROL_CONTROLTYPE_VOLUME:
          return dev.Element(line.volume.element)
              .WriteVolume(line.volume.direction, items[0]);
        case MIXERCONTROL_CONTROLTYPE_MUTE:
          return dev.Element(line.mute.element)
              .WriteSwitch(line.mute.direction, items[0] == 0);
        default:
          return WriteList(dev, dev.model.destinations[place.destination],
                           items);
      }
    });
  }

  bool SelectItem(TableMixer::Device& device, const TablePlace& place,
                  std::size_t chosen) override {
    const CardDevice& dev = static_cast<const CardDevice&>(device);
    const ModelDestination& dest = dev.model.destinations[place.destination];
    // A single-select list's write is told as the line writer tells it,
    // with the system's own spelling, "eror".
    return Written(dev, NOTICE_WRITE_SINGLE_SELECT, [&] {
      if (dest.list_enum >= 0) {
        return dev.Element(dest.list_enum)
            .WriteEnum(static_cast<unsigned>(chosen));
      }
      return dev.Element(dest.list_elements[chosen])
          .WriteSwitch(Direction::kCapture, true);
    });
  }

  void CloseDevice(std::unique_ptr<TableMixer::Device> device) override {
    BoundedWait wait(NOTICE_CLOSE);
    device.reset();
  }

 private:
  // Finds the devices that open: "default", then each card. The first one
  // is kept open for the Open(0) that normally follows.
  void ListDevices() {
    CloseFirst();
    names_.clear();
    BoundedWait wait(NOTICE_NO_DEVICE);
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
    BoundedWait wait(NOTICE_CLOSE);
    snd_ctl_close(device_zero_ctl_);
    device_zero_ctl_ = nullptr;
  }

  std::vector<std::string> names_;
  // Device 0's control handle, opened while counting the devices and kept
  // for the Open that follows, so a run opens it once.
  snd_ctl_t* device_zero_ctl_ = nullptr;
};

}  // namespace

MixerApi& AlsaMixer() {
  static AlsaCardMixer mixer;
  return mixer;
}
