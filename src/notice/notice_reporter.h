// Where the notices of one load or one walk go. The caller passes a reporter
// into LoadSettings and ApplySettings, and chooses what a notice becomes:
// kelvaron shows it to the user, kelvaronctl prints it or ties it to a line of
// the file, the tests record it.
#ifndef KELVARON_NOTICE_NOTICE_REPORTER_H_
#define KELVARON_NOTICE_NOTICE_REPORTER_H_

#include <string>
#include <vector>

class NoticeReporter {
 public:
  // Called once per failure, with its fixed text; returns once the notice
  // has been delivered (or acknowledged, for a message box).
  virtual void Notice(const char* text) = 0;

 protected:
  ~NoticeReporter() = default;
};

// Keeps the notices it is given, oldest first.
class NoticeCollector final : public NoticeReporter {
 public:
  void Notice(const char* text) override { notices_.emplace_back(text); }
  const std::vector<std::string>& notices() const { return notices_; }

 private:
  std::vector<std::string> notices_;
};

#endif  // KELVARON_NOTICE_NOTICE_REPORTER_H_
