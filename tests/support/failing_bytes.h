// For the tests: bytes from memory, then a read error instead of their end.
#ifndef KELVARON_SUPPORT_FAILING_BYTES_H_
#define KELVARON_SUPPORT_FAILING_BYTES_H_

#include <cstddef>
#include <string>
#include <utility>

#include "settings/text_lines.h"

class FailingBytes : public ByteSource {
 public:
  explicit FailingBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  int Next() override {
    if (pos_ < bytes_.size()) {
      return static_cast<unsigned char>(bytes_[pos_++]);
    }
    ++errors_;
    return kReadError;
  }
  // How often Next was asked again after the error.
  int errors() const { return errors_; }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
  int errors_ = 0;
};

#endif  // KELVARON_SUPPORT_FAILING_BYTES_H_
