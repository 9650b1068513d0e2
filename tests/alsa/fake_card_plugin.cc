// A test-only ALSA control plugin (snd_ctl_ext) that presents a sound card
// richer than any sound server offers, so the mixer backend can be tested
// through real alsa-lib.
//
// Configuration (see fake_card.conf.in):
//   card  "mux"    Master, Headphone, Headphone,1, PCM, Mic, Line, CD, a Bass
//                  volume from -12 to 12, a mono PC Speaker, Capture, and an
//                  enumerated "Capture Source" (Mic, Line, CD, Mix);
//         "mixer"  the same playback elements, with a capture switch of their
//                  own on Mic, Line and CD (and a capture volume on Mic);
//         "input"  Master, PCM, Capture and an "Input Source" enumeration;
//         "none"   the card cannot be opened.
//   state  path of a text file holding every control's values; read at open
//          (when it exists) and rewritten after every change, so a test can
//          seed the card and see what reached it. One line per control:
//          name<TAB>index<TAB>value value ...
//   fail   name of a control whose writes fail with EIO.
//   log    path of a text file to which every write the card receives is
//          appended, changed or not: name<TAB>index.
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Picks the element type that CardGetAttribute reports to alsa-lib for a control.
enum class Type { kInteger, kBoolean, kEnumerated };

// One mixer element, known to alsa-lib by name and index together; `values` holds one entry per
// channel, so its size is the channel count the card reports, and Write refuses any value outside
// `min`..`max`.
struct Control {
  std::string name;
  unsigned index = 0;
  Type type = Type::kInteger;
  long min = 0;
  long max = 1;
  std::vector<std::string> items;
  std::vector<long> values;  // one per channel
};

// An integer control with every channel at `value`; Volume("Bass Playback Volume", 2, -12, 12, 0)
// gives two channels at 0 in -12..12.
Control Volume(const char* name, unsigned channels, long min, long max,
               long value, unsigned index = 0) {
  return {name,
          index,
          Type::kInteger,
          min,
          max,
          {},
          std::vector<long>(channels, value)};
}

// A boolean control, its range fixed at 0..1, each channel at `value`.
Control Switch(const char* name, unsigned channels, long value,
               unsigned index = 0) {
  return {name,
          index,
          Type::kBoolean,
          0,
          1,
          {},
          std::vector<long>(channels, value)};
}

// An enumerated control whose values are item positions: four items give the range 0..3, and 1
// picks the second item. Its index is always 0.
Control Enum(const char* name, unsigned channels,
             std::vector<std::string> items, long value) {
  return {name,
          0,
          Type::kEnumerated,
          0,
          static_cast<long>(items.size()) - 1,
          std::move(items),
          std::vector<long>(channels, value)};
}

// The playback elements that both the "mux" and "mixer" cards start from. Every one has two
// channels except PC Speaker, which is mono. The two Headphone pairs share names and differ only
// by index 1.
std::vector<Control> PlaybackControls() {
  return {
      Volume("Master Playback Volume", 2, 0, 87, 60),
      Switch("Master Playback Switch", 2, 1),
      Volume("Headphone Playback Volume", 2, 0, 87, 40),
      Switch("Headphone Playback Switch", 2, 1),
      Volume("Headphone Playback Volume", 2, 0, 87, 40, 1),
      Switch("Headphone Playback Switch", 2, 1, 1),
      Volume("PCM Playback Volume", 2, 0, 255, 200),
      Volume("Mic Playback Volume", 2, 0, 31, 10),
      Switch("Mic Playback Switch", 2, 0),
      Volume("Line Playback Volume", 2, 0, 31, 10),
      Switch("Line Playback Switch", 2, 0),
      Volume("CD Playback Volume", 2, 0, 31, 10),
      Switch("CD Playback Switch", 2, 0),
      Volume("Bass Playback Volume", 2, -12, 12, 0),
      Volume("PC Speaker Playback Volume", 1, 0, 15, 8),
      Switch("PC Speaker Playback Switch", 1, 1),
  };
}

// The card of `kind`; false for an unknown kind or one that cannot open.
bool BuildCard(const std::string& kind, std::vector<Control>& card) {
  // Both kinds add Capture Volume and Capture Switch. They differ in how a recording source is
  // chosen: one enumerated list on "mux", and a capture switch per source on "mixer".
  if (kind == "mux" || kind == "mixer") {
    card = PlaybackControls();
    card.push_back(Volume("Capture Volume", 2, 0, 63, 30));
    card.push_back(Switch("Capture Switch", 2, 1));
    if (kind == "mux") {
      card.push_back(
          Enum("Capture Source", 2, {"Mic", "Line", "CD", "Mix"}, 0));
    } else {
      card.push_back(Volume("Mic Capture Volume", 2, 0, 31, 5));
      card.push_back(Switch("Mic Capture Switch", 2, 1));
      card.push_back(Switch("Line Capture Switch", 2, 0));
      card.push_back(Switch("CD Capture Switch", 2, 0));
    }
    return true;
  }
  if (kind == "input") {
    // A smaller card with no Headphone or analog inputs on playback; its source list has a single
    // channel.
    card = {
        Volume("Master Playback Volume", 2, 0, 87, 60),
        Switch("Master Playback Switch", 2, 1),
        Volume("PCM Playback Volume", 2, 0, 255, 200),
        Volume("Capture Volume", 2, 0, 63, 30),
        Switch("Capture Switch", 2, 1),
        Enum("Input Source", 1, {"Mic", "Line", "Front Mic"}, 0),
    };
    return true;
  }
  // "none" and every other kind land here, so opening the card fails.
  return false;
}

// The state of one opened card. Its `ext` goes to snd_ctl_ext_create with private_data pointing
// back at this object, which is how each callback finds the card; CardClose deletes it.
struct FakeCard {
  snd_ctl_ext_t ext{};
  std::vector<Control> controls;
  std::string state_path;
  std::string fail_name;
  std::string log_path;

  // Overwrites the built values of each control whose name and index match a line of the state
  // file. Lines with fewer than three tab-separated fields and names the card lacks are skipped. A
  // missing file reads no lines and leaves the defaults.
  void Load() {
    std::ifstream in(state_path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string name, index, values;
      if (!std::getline(fields, name, '\t') ||
          !std::getline(fields, index, '\t') || !std::getline(fields, values)) {
        continue;
      }
      for (Control& c : controls) {
        if (c.name != name || std::to_string(c.index) != index) continue;
        std::istringstream numbers(values);
        for (long& v : c.values) numbers >> v;
      }
    }
  }

  // Writes every control to "<state>.new" and renames it over the state file, so a test reading
  // the file never sees half of it. Write calls this only when a value changed, so the file does
  // not exist until the first change.
  void Save() const {
    if (state_path.empty()) return;
    const std::string temp = state_path + ".new";
    {
      std::ofstream out(temp);
      for (const Control& c : controls) {
        out << c.name << '\t' << c.index << '\t';
        for (std::size_t i = 0; i < c.values.size(); ++i) {
          out << (i ? " " : "") << c.values[i];
        }
        out << '\n';
      }
    }
    std::rename(temp.c_str(), state_path.c_str());
  }

  // Stores `values` into control `key`: 1 when it changed, 0 when not,
  // a negative error when refused.
  int Write(snd_ctl_ext_key_t key, const std::vector<long>& values) {
    Control& c = controls[key];
    // The log comes before the failure and range checks, so refused and unchanged writes are
    // logged too.
    if (!log_path.empty()) {
      std::ofstream(log_path, std::ios::app)
          << c.name << '\t' << c.index << '\n';
    }
    // The named control refuses every write, whatever its values.
    if (c.name == fail_name) return -EIO;
    // A single value out of range refuses the whole write, and every channel keeps its old value.
    for (long v : values) {
      if (v < c.min || v > c.max) return -EINVAL;
    }
    // An unchanged write returns 0 without saving, which lets a test tell writes that changed
    // something apart from those that did not.
    if (values == c.values) return 0;
    c.values = values;
    Save();
    return 1;
  }
};

FakeCard* CardOf(snd_ctl_ext_t* ext) {
  return static_cast<FakeCard*>(ext->private_data);
}

// Frees the card once alsa-lib closes the handle; after a successful open, this is the only place
// it is freed.
void CardClose(snd_ctl_ext_t* ext) { delete CardOf(ext); }

int CardElemCount(snd_ctl_ext_t* ext) {
  return static_cast<int>(CardOf(ext)->controls.size());
}

int CardElemList(snd_ctl_ext_t* ext, unsigned offset, snd_ctl_elem_id_t* id) {
  const FakeCard* card = CardOf(ext);
  // An offset past the last control has no element to describe.
  if (offset >= card->controls.size()) return -EINVAL;
  snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
  snd_ctl_elem_id_set_name(id, card->controls[offset].name.c_str());
  snd_ctl_elem_id_set_index(id, card->controls[offset].index);
  return 0;
}

// A nonzero numid is 1-based, so numid 3 gives key 2. Otherwise the name and index are looked up,
// and the first match is taken.
snd_ctl_ext_key_t CardFindElem(snd_ctl_ext_t* ext,
                               const snd_ctl_elem_id_t* id) {
  const FakeCard* card = CardOf(ext);
  const unsigned numid = snd_ctl_elem_id_get_numid(id);
  if (numid > 0 && numid <= card->controls.size()) return numid - 1;
  const char* name = snd_ctl_elem_id_get_name(id);
  const unsigned index = snd_ctl_elem_id_get_index(id);
  for (std::size_t i = 0; i < card->controls.size(); ++i) {
    if (card->controls[i].name == name && card->controls[i].index == index) {
      return i;
    }
  }
  return SND_CTL_EXT_KEY_NOT_FOUND;
}

// Every control is readable and writable, with one value per channel.
int CardGetAttribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type,
                     unsigned* acc, unsigned* count) {
  const Control& c = CardOf(ext)->controls[key];
  *type = c.type == Type::kInteger   ? SND_CTL_ELEM_TYPE_INTEGER
          : c.type == Type::kBoolean ? SND_CTL_ELEM_TYPE_BOOLEAN
                                     : SND_CTL_ELEM_TYPE_ENUMERATED;
  *acc = SND_CTL_EXT_ACCESS_READWRITE;
  *count = static_cast<unsigned>(c.values.size());
  return 0;
}

// A step of 1 makes every integer from min to max a valid value.
int CardGetIntegerInfo(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* imin,
                       long* imax, long* istep) {
  const Control& c = CardOf(ext)->controls[key];
  *imin = c.min;
  *imax = c.max;
  *istep = 1;
  return 0;
}

int CardGetEnumeratedInfo(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key,
                          unsigned* items) {
  *items = static_cast<unsigned>(CardOf(ext)->controls[key].items.size());
  return 0;
}

int CardGetEnumeratedName(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key,
                          unsigned item, char* name, size_t max_len) {
  const Control& c = CardOf(ext)->controls[key];
  if (item >= c.items.size()) return -EINVAL;
  std::snprintf(name, max_len, "%s", c.items[item].c_str());
  return 0;
}

// Copies one long per channel into alsa-lib's buffer; boolean controls are read through here as
// well.
int CardReadInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
  const Control& c = CardOf(ext)->controls[key];
  std::copy(c.values.begin(), c.values.end(), value);
  return 0;
}

int CardReadEnumerated(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key,
                       unsigned* items) {
  const Control& c = CardOf(ext)->controls[key];
  for (std::size_t i = 0; i < c.values.size(); ++i) {
    items[i] = static_cast<unsigned>(c.values[i]);
  }
  return 0;
}

// Takes as many values as the control has channels from alsa-lib's buffer. Write's 1, 0 or
// negative error is passed back unchanged.
int CardWriteInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
  FakeCard* card = CardOf(ext);
  return card->Write(
      key, std::vector<long>(value, value + card->controls[key].values.size()));
}

int CardWriteEnumerated(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key,
                        unsigned* items) {
  FakeCard* card = CardOf(ext);
  return card->Write(
      key, std::vector<long>(items, items + card->controls[key].values.size()));
}

// No event is ever pending.
int CardReadEvent(snd_ctl_ext_t*, snd_ctl_elem_id_t*, unsigned*) {
  return -EAGAIN;  // the card never changes on its own
}

// Built once by an immediately called lambda; any callback not set here stays null.
const snd_ctl_ext_callback_t CARD_CALLBACKS = [] {
  snd_ctl_ext_callback_t cb{};
  cb.close = CardClose;
  cb.elem_count = CardElemCount;
  cb.elem_list = CardElemList;
  cb.find_elem = CardFindElem;
  cb.get_attribute = CardGetAttribute;
  cb.get_integer_info = CardGetIntegerInfo;
  cb.get_enumerated_info = CardGetEnumeratedInfo;
  cb.get_enumerated_name = CardGetEnumeratedName;
  cb.read_integer = CardReadInteger;
  cb.read_enumerated = CardReadEnumerated;
  cb.write_integer = CardWriteInteger;
  cb.write_enumerated = CardWriteEnumerated;
  cb.read_event = CardReadEvent;
  return cb;
}();

}  // namespace

extern "C" {

// Opens the card from its configuration node. The kind defaults to "mux". "comment", "type" and
// "hint" are skipped. Any other key must hold a string and be card, state, fail or log, or the
// open fails with -EINVAL.
SND_CTL_PLUGIN_DEFINE_FUNC(kelvaron_fake) {
  (void)root;
  std::string kind = "mux";
  auto card = new FakeCard;
  snd_config_iterator_t i, next;
  snd_config_for_each(i, next, conf) {
    snd_config_t* node = snd_config_iterator_entry(i);
    const char* key = nullptr;
    if (snd_config_get_id(node, &key) < 0) continue;
    if (!std::strcmp(key, "comment") || !std::strcmp(key, "type") ||
        !std::strcmp(key, "hint")) {
      continue;
    }
    const char* text = nullptr;
    if (snd_config_get_string(node, &text) < 0) {
      delete card;
      return -EINVAL;
    }
    if (!std::strcmp(key, "card")) {
      kind = text;
    } else if (!std::strcmp(key, "state")) {
      card->state_path = text;
    } else if (!std::strcmp(key, "fail")) {
      card->fail_name = text;
    } else if (!std::strcmp(key, "log")) {
      card->log_path = text;
    } else {
      delete card;
      return -EINVAL;
    }
  }
  // With no close callback to come, the card must be freed here before -ENODEV is returned.
  if (!BuildCard(kind, card->controls)) {
    delete card;
    return -ENODEV;
  }
  // Runs after BuildCard, so values seeded in the state file replace the built defaults.
  card->Load();

  snd_ctl_ext_t& ext = card->ext;
  ext.version = SND_CTL_EXT_VERSION;
  ext.card_idx = 0;
  std::snprintf(ext.id, sizeof ext.id, "KelvaronFake");
  std::snprintf(ext.driver, sizeof ext.driver, "kelvaron_fake");
  std::snprintf(ext.name, sizeof ext.name, "Kelvaron test card");
  std::snprintf(ext.longname, sizeof ext.longname, "Kelvaron test card (%s)",
                kind.c_str());
  std::snprintf(ext.mixername, sizeof ext.mixername, "Kelvaron test mixer");
  // -1 gives alsa-lib no descriptor to poll for events.
  ext.poll_fd = -1;
  ext.callback = &CARD_CALLBACKS;
  ext.private_data = card;
  // On failure the card is freed here. On success the new handle goes back through `handlep`, and
  // the card lives until CardClose.
  const int err = snd_ctl_ext_create(&ext, name, mode);
  if (err < 0) {
    delete card;
    return err;
  }
  *handlep = ext.handle;
  return 0;
}

// Exports the open function under the plugin's name, which is how alsa-lib finds it when it loads
// the plugin.
SND_CTL_PLUGIN_SYMBOL(kelvaron_fake)

}  // extern "C"
