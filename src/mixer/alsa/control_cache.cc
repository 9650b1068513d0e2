/*
 * Serves a control device from memory. ReadControls copies each mixer control of integer, boolean
 * or enumerated type (1 to MAX_VALUES channels) into controls_: its id, type, channel count,
 * range, item names and current values. Create then registers an external control plugin, and
 * every callback reaches the cache through private_data. Reads and queries are answered from
 * controls_. Writes go through Write, which skips values already cached, sends the rest to the
 * device, updates the cache and queues the key for CacheReadEvent. Read runs ReadControls before
 * Create, and the destructor closes the handle unless the close callback has already marked it
 * closed.
 */
#include "mixer/alsa/control_cache.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The access bits the cache passes on: what can be read and written. The
// simple mixer's dB queries (TLV) are not used by the tool.
constexpr unsigned PASSED_ACCESS = SND_CTL_EXT_ACCESS_READWRITE |
                                   SND_CTL_EXT_ACCESS_VOLATILE |
                                   SND_CTL_EXT_ACCESS_INACTIVE;

// The most values one control's record holds (snd_ctl_elem_value_t).
constexpr unsigned MAX_VALUES = 128;

// Create stores the owning ControlCache in private_data, so every callback finds its cache this
// way.
ControlCache* CacheOf(snd_ctl_ext_t* ext) {
  return static_cast<ControlCache*>(ext->private_data);
}

// The key is the index into controls() that CacheFindElem hands out; the index is not checked
// here.
ControlCache::Control& ControlOf(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key) {
  return CacheOf(ext)->controls()[key];
}

// Only records the close. The cache still owns the controls and frees their ids itself, and
// closed_ keeps the destructor from closing the handle again.
void CacheClose(snd_ctl_ext_t* ext) { CacheOf(ext)->MarkClosed(); }

int CacheElemCount(snd_ctl_ext_t* ext) {
  return static_cast<int>(CacheOf(ext)->controls().size());
}

// Copies every id field except numid. An offset at or past the number of controls gives -EINVAL.
int CacheElemList(snd_ctl_ext_t* ext, unsigned offset, snd_ctl_elem_id_t* id) {
  auto& controls = CacheOf(ext)->controls();
  if (offset >= controls.size()) return -EINVAL;
  const snd_ctl_elem_id_t* from = controls[offset].id;
  snd_ctl_elem_id_set_interface(id, snd_ctl_elem_id_get_interface(from));
  snd_ctl_elem_id_set_device(id, snd_ctl_elem_id_get_device(from));
  snd_ctl_elem_id_set_subdevice(id, snd_ctl_elem_id_get_subdevice(from));
  snd_ctl_elem_id_set_name(id, snd_ctl_elem_id_get_name(from));
  snd_ctl_elem_id_set_index(id, snd_ctl_elem_id_get_index(from));
  return 0;
}

// Controls are listed in the cache's order, so numid n is control n - 1.
snd_ctl_ext_key_t CacheFindElem(snd_ctl_ext_t* ext,
                                const snd_ctl_elem_id_t* id) {
  const auto& controls = CacheOf(ext)->controls();
  const unsigned numid = snd_ctl_elem_id_get_numid(id);
  if (numid > 0) {
    // A numid above the number of controls is not found, and no name search is made for it.
    return numid <= controls.size() ? numid - 1 : SND_CTL_EXT_KEY_NOT_FOUND;
  }
  // With numid zero, the control is matched on interface, device, subdevice, index and name, and
  // the first match wins.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const snd_ctl_elem_id_t* c = controls[i].id;
    if (snd_ctl_elem_id_get_interface(c) == snd_ctl_elem_id_get_interface(id) &&
        snd_ctl_elem_id_get_device(c) == snd_ctl_elem_id_get_device(id) &&
        snd_ctl_elem_id_get_subdevice(c) == snd_ctl_elem_id_get_subdevice(id) &&
        snd_ctl_elem_id_get_index(c) == snd_ctl_elem_id_get_index(id) &&
        std::strcmp(snd_ctl_elem_id_get_name(c),
                    snd_ctl_elem_id_get_name(id)) == 0) {
      return i;
    }
  }
  return SND_CTL_EXT_KEY_NOT_FOUND;
}

int CacheGetAttribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type,
                      unsigned* acc, unsigned* count) {
  const ControlCache::Control& c = ControlOf(ext, key);
  *type = c.type;
  *acc = c.access;
  *count = c.count;
  return 0;
}

int CacheGetIntegerInfo(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* imin,
                        long* imax, long* istep) {
  const ControlCache::Control& c = ControlOf(ext, key);
  *imin = c.min;
  *imax = c.max;
  *istep = c.step;
  return 0;
}

int CacheGetEnumeratedInfo(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key,
                           unsigned* items) {
  *items = static_cast<unsigned>(ControlOf(ext, key).items.size());
  return 0;
}

int CacheGetEnumeratedName(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key,
                           unsigned item, char* name, size_t max_len) {
  const ControlCache::Control& c = ControlOf(ext, key);
  if (item >= c.items.size()) return -EINVAL;
  // snprintf cuts the name to max_len - 1 characters and always terminates it.
  std::snprintf(name, max_len, "%s", c.items[item].c_str());
  return 0;
}

int CacheReadInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
  const ControlCache::Control& c = ControlOf(ext, key);
  // A control whose values were never read, or whose last re-read failed, gives -EIO rather than
  // stale numbers.
  if (!c.known) return -EIO;
  // The caller receives count values, because values holds exactly count entries once known.
  std::copy(c.values.begin(), c.values.end(), value);
  return 0;
}

int CacheReadEnumerated(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key,
                        unsigned* items) {
  const ControlCache::Control& c = ControlOf(ext, key);
  if (!c.known) return -EIO;
  for (std::size_t i = 0; i < c.values.size(); ++i) {
    items[i] = static_cast<unsigned>(c.values[i]);
  }
  return 0;
}

int CacheWriteInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
  // Exactly count values are taken from the caller, so Write compares vectors of equal length.
  const unsigned count = ControlOf(ext, key).count;
  return CacheOf(ext)->Write(key, std::vector<long>(value, value + count));
}

int CacheWriteEnumerated(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key,
                         unsigned* items) {
  const unsigned count = ControlOf(ext, key).count;
  return CacheOf(ext)->Write(key, std::vector<long>(items, items + count));
}

int CacheReadEvent(snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id,
                   unsigned* event_mask) {
  std::size_t key = 0;
  // -EAGAIN tells the caller that no change is pending.
  if (!CacheOf(ext)->NextEvent(&key)) return -EAGAIN;
  snd_ctl_elem_id_copy(id, ControlOf(ext, key).id);
  *event_mask = SND_CTL_EVENT_MASK_VALUE;
  // 1 means one event was returned.
  return 1;
}

const snd_ctl_ext_callback_t CACHE_CALLBACKS = [] {
  // Callbacks left unset stay null from the zero initialisation.
  snd_ctl_ext_callback_t cb{};
  cb.close = CacheClose;
  cb.elem_count = CacheElemCount;
  cb.elem_list = CacheElemList;
  cb.find_elem = CacheFindElem;
  cb.get_attribute = CacheGetAttribute;
  cb.get_integer_info = CacheGetIntegerInfo;
  cb.get_enumerated_info = CacheGetEnumeratedInfo;
  cb.get_enumerated_name = CacheGetEnumeratedName;
  cb.read_integer = CacheReadInteger;
  cb.read_enumerated = CacheReadEnumerated;
  cb.write_integer = CacheWriteInteger;
  cb.write_enumerated = CacheWriteEnumerated;
  cb.read_event = CacheReadEvent;
  return cb;
}();

// The values of a control as read from the device.
bool ReadValues(snd_ctl_t* device, ControlCache::Control& c) {
  snd_ctl_elem_value_t* value = nullptr;
  // The alloca form lives on this function's stack, so it needs no free.
  snd_ctl_elem_value_alloca(&value);
  snd_ctl_elem_value_set_id(value, c.id);
  // On a failed read the values are left as they were, and the caller marks the control unknown.
  if (snd_ctl_elem_read(device, value) < 0) return false;
  c.values.resize(c.count);
  for (unsigned i = 0; i < c.count; ++i) {
    // Enumerated item indexes are stored as long, so one vector serves both kinds of control.
    c.values[i] =
        c.type == SND_CTL_ELEM_TYPE_ENUMERATED
            ? static_cast<long>(snd_ctl_elem_value_get_enumerated(value, i))
            : snd_ctl_elem_value_get_integer(value, i);
  }
  return true;
}

}  // namespace

std::unique_ptr<ControlCache> ControlCache::Read(snd_ctl_t* device) {
  std::unique_ptr<ControlCache> cache(new ControlCache(device));
  // The controls must be read before Create, so the plugin sees the full list from the start. On
  // either failure the unique_ptr frees the ids, and since created_ is still false nothing is
  // closed.
  if (!cache->ReadControls() || !cache->Create()) return nullptr;
  return cache;
}

ControlCache::~ControlCache() {
  // The handle exists only after a successful Create, and it is closed only if the close callback
  // has not run.
  if (created_ && !closed_) snd_ctl_close(ext_.handle);
  // Each Control owns its id; copies of Control in controls_ share no ownership.
  for (Control& c : controls_) snd_ctl_elem_id_free(c.id);
}

// Takes the mixer controls that the simple mixer can use (integer, switch
// and enumerated ones); the rest of the device is of no use to the tool.
bool ControlCache::ReadControls() {
  snd_ctl_elem_list_t* list = nullptr;
  if (snd_ctl_elem_list_malloc(&list) < 0) return false;
  struct ListFree {
    void operator()(snd_ctl_elem_list_t* l) const {
      snd_ctl_elem_list_free_space(l);
      snd_ctl_elem_list_free(l);
    }
  };
  std::unique_ptr<snd_ctl_elem_list_t, ListFree> owner(list);
  // The first call, made with no space, only yields the count. The second call fills the ids.
  if (snd_ctl_elem_list(device_, list) < 0) return false;
  const unsigned count = snd_ctl_elem_list_get_count(list);
  if (snd_ctl_elem_list_alloc_space(list, count) < 0 ||
      snd_ctl_elem_list(device_, list) < 0) {
    return false;
  }
  // Only the first used entries hold ids, and used may be less than count.
  const unsigned used = snd_ctl_elem_list_get_used(list);

  snd_ctl_elem_info_t* info = nullptr;
  snd_ctl_elem_info_alloca(&info);
  for (unsigned i = 0; i < used; ++i) {
    if (snd_ctl_elem_list_get_interface(list, i) != SND_CTL_ELEM_IFACE_MIXER) {
      continue;
    }
    Control c;
    if (snd_ctl_elem_id_malloc(&c.id) < 0) return false;
    // Pushing before any later failure means an early return false still leaves the id where the
    // destructor frees it.
    controls_.push_back(c);  // owns the id from here on
    Control& added = controls_.back();
    snd_ctl_elem_list_get_id(list, i, added.id);
    snd_ctl_elem_info_set_id(info, added.id);
    if (snd_ctl_elem_info(device_, info) < 0) return false;
    added.type = snd_ctl_elem_info_get_type(info);
    added.count = snd_ctl_elem_info_get_count(info);
    if ((added.type != SND_CTL_ELEM_TYPE_INTEGER &&
         added.type != SND_CTL_ELEM_TYPE_BOOLEAN &&
         added.type != SND_CTL_ELEM_TYPE_ENUMERATED) ||
        added.count == 0 || added.count > MAX_VALUES) {
      // Control holds a raw pointer, so the id is freed by hand before the entry is dropped.
      snd_ctl_elem_id_free(added.id);
      controls_.pop_back();
      continue;
    }
    added.access = 0;
    if (snd_ctl_elem_info_is_readable(info)) {
      added.access |= SND_CTL_EXT_ACCESS_READ;
    }
    if (snd_ctl_elem_info_is_writable(info)) {
      added.access |= SND_CTL_EXT_ACCESS_WRITE;
    }
    if (snd_ctl_elem_info_is_volatile(info)) {
      added.access |= SND_CTL_EXT_ACCESS_VOLATILE;
    }
    if (snd_ctl_elem_info_is_inactive(info)) {
      added.access |= SND_CTL_EXT_ACCESS_INACTIVE;
    }
    // READ and WRITE survive the mask as parts of SND_CTL_EXT_ACCESS_READWRITE.
    added.access &= PASSED_ACCESS;
    if (added.type == SND_CTL_ELEM_TYPE_INTEGER) {
      added.min = snd_ctl_elem_info_get_min(info);
      added.max = snd_ctl_elem_info_get_max(info);
      added.step = snd_ctl_elem_info_get_step(info);
    } else if (added.type == SND_CTL_ELEM_TYPE_BOOLEAN) {
      // min and step stay 0, so a boolean spans 0..1.
      added.max = 1;
    } else {
      const unsigned items = snd_ctl_elem_info_get_items(info);
      for (unsigned item = 0; item < items; ++item) {
        // Each item name needs its own info query with the item number set.
        snd_ctl_elem_info_set_item(info, item);
        if (snd_ctl_elem_info(device_, info) < 0) return false;
        added.items.emplace_back(snd_ctl_elem_info_get_item_name(info));
      }
      // For example, 3 items give max 2, and 0 items give max 0.
      added.max = items > 0 ? static_cast<long>(items) - 1 : 0;
    }
    // A control that cannot be read now is written without comparing.
    added.known = (added.access & SND_CTL_EXT_ACCESS_READ) != 0 &&
                  ReadValues(device_, added);
  }
  return true;
}

bool ControlCache::Create() {
  ext_.version = SND_CTL_EXT_VERSION;
  ext_.card_idx = -1;
  std::snprintf(ext_.id, sizeof ext_.id, "cache");
  std::snprintf(ext_.driver, sizeof ext_.driver, "cache");
  std::snprintf(ext_.name, sizeof ext_.name, "cache");
  std::snprintf(ext_.longname, sizeof ext_.longname, "cache");
  std::snprintf(ext_.mixername, sizeof ext_.mixername, "cache");
  // No descriptor is offered for polling; changes reach readers only through read_event and the
  // queue.
  ext_.poll_fd = -1;
  ext_.callback = &CACHE_CALLBACKS;
  ext_.private_data = this;
  // For a device named "hw:0" the plugin is named "cache:hw:0".
  const std::string name = std::string("cache:") + snd_ctl_name(device_);
  if (snd_ctl_ext_create(&ext_, name.c_str(), 0) < 0) return false;
  // Set only after success, so the destructor closes only a handle that exists.
  created_ = true;
  return true;
}

int ControlCache::Write(std::size_t key, const std::vector<long>& values) {
  Control& c = controls_[key];
  // Equal values return 0 with no device write and no event queued.
  if (c.known && values == c.values) return 0;
  snd_ctl_elem_value_t* value = nullptr;
  snd_ctl_elem_value_alloca(&value);
  snd_ctl_elem_value_set_id(value, c.id);
  // values must hold at least count entries; both write callbacks pass exactly count.
  for (unsigned i = 0; i < c.count; ++i) {
    if (c.type == SND_CTL_ELEM_TYPE_ENUMERATED) {
      snd_ctl_elem_value_set_enumerated(value, i,
                                        static_cast<unsigned>(values[i]));
    } else {
      snd_ctl_elem_value_set_integer(value, i, values[i]);
    }
  }
  const int err = snd_ctl_elem_write(device_, value);
  if (err < 0) {
    // A refused write may still have changed something: take what the
    // device holds now.
    c.known =
        (c.access & SND_CTL_EXT_ACCESS_READ) != 0 && ReadValues(device_, c);
    // The key is queued even on failure, so the simple mixer re-reads whatever the device now
    // holds.
    events_.push_back(key);
    return err;
  }
  // The written values are stored as sent, with no re-read from the device.
  c.values = values;
  c.known = true;
  events_.push_back(key);
  // 1 reports that a change was made.
  return 1;
}

bool ControlCache::NextEvent(std::size_t* key) {
  // Events come out in the order the writes queued them.
  if (events_.empty()) return false;
  *key = events_.front();
  events_.pop_front();
  return true;
}
