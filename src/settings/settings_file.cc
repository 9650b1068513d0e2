#include "settings/settings_file.h"

#include <algorithm>

SettingsFile::SettingsFile(const char* path) { Open(path); }

SettingsFile::~SettingsFile() {
  if (open_) Close();
}

int SettingsFile::Next() {
  if (pos_ < end_) return buffer_[pos_++];
  if (!open_ || ended_with_ != 0) return open_ ? ended_with_ : kReadError;
  pos_ = 0;
  end_ = 0;
  long long got = 0;
  if (taken_ >= MAX_SETTINGS_BYTES) {
    // One byte more tells a file of exactly the bound from a longer one.
    unsigned char probe = 0;
    got = Read(&probe, 1);
    if (got > 0) {
      past_bound_ = true;
      got = -1;
    }
  } else {
    got = Read(buffer_, std::min(sizeof buffer_, MAX_SETTINGS_BYTES - taken_));
  }
  if (got <= 0) {
    ended_with_ = got == 0 ? EOF : kReadError;
    return ended_with_;
  }
  end_ = static_cast<std::size_t>(got);
  taken_ += end_;
  return buffer_[pos_++];
}
