// The mixer controls of one control device, read once and then kept in the
// process for the length of a run.
//
// ControlCache reads, when it is created, every mixer control's shape (type,
// channel count, range, items) and values from the device, and presents them
// as a control device of its own, served from memory. The simple mixer and
// the element code are built on that device: what they read costs nothing,
// and a sound server's plugin, which answers each read and each query with
// round trips to the server, is asked only for the writes.
//
// A write goes to the device first; only when the device has taken it is
// the cached value changed, and a change event is queued, so that the simple
// mixer can bring its elements up to date (HandleEvents, through
// snd_mixer_handle_events). A write of values that the cache shows every
// channel already holds is not sent.
//
// The cache trusts that the run is the device's only writer while it lasts:
// it is made for one run and never reused.
#ifndef KELVARON_MIXER_ALSA_CONTROL_CACHE_H_
#define KELVARON_MIXER_ALSA_CONTROL_CACHE_H_

#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class ControlCache {
 public:
  // Reads the controls of `device` (which stays the caller's, and must stay
  // open as long as the cache); nullptr when the device cannot be read.
  static std::unique_ptr<ControlCache> Read(snd_ctl_t* device);
  ~ControlCache();
  ControlCache(const ControlCache&) = delete;
  ControlCache& operator=(const ControlCache&) = delete;

  // The control device served from the cache. Closing it (as an hctl
  // opened on it does when it is closed) is allowed; else the cache closes
  // it when it goes. The cache must outlive whatever uses the handle.
  snd_ctl_t* handle() const { return ext_.handle; }

  // One cached control. Public for the device callbacks in the .cc file.
  struct Control {
    snd_ctl_elem_id_t* id = nullptr;  // the device's id, numid included
    snd_ctl_elem_type_t type = SND_CTL_ELEM_TYPE_INTEGER;
    unsigned access = 0;  // SND_CTL_EXT_ACCESS_* bits
    unsigned count = 0;   // channels
    long min = 0, max = 0, step = 0;
    std::vector<std::string> items;  // of an enumerated control
    std::vector<long> values;        // one per channel, when known
    bool known = false;              // values were read or written
  };

  // For the callbacks.
  std::vector<Control>& controls() { return controls_; }
  void MarkClosed() { closed_ = true; }
  // Sends `values` to the device for control `key`: 1 when written, 0 when
  // the cache shows them in place already, a negative error from the device.
  int Write(std::size_t key, const std::vector<long>& values);
  // The next queued change, or false when there is none.
  bool NextEvent(std::size_t* key);

 private:
  explicit ControlCache(snd_ctl_t* device) : device_(device) {}
  bool ReadControls();
  bool Create();

  snd_ctl_t* device_;
  snd_ctl_ext_t ext_{};
  bool created_ = false;
  bool closed_ = false;  // the handle was closed (by the hctl that took it)
  std::vector<Control> controls_;
  std::deque<std::size_t> events_;
};

#endif  // KELVARON_MIXER_ALSA_CONTROL_CACHE_H_
