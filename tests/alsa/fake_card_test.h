// For the tests against the test card plugin (fake_card_plugin.cc): alsa-lib
// pointed at the card's configuration, with a temporary folder for the
// card's state and its log of writes, and a fixture that gives each test
// one.
#ifndef KELVARON_TESTS_ALSA_FAKE_CARD_TEST_H_
#define KELVARON_TESTS_ALSA_FAKE_CARD_TEST_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "support/show_error_recorder.h"

// The test card, presenting "mux", with a temporary folder of its own for
// its state and its log of writes; the folder goes with the object.
class FakeCardFolder {
 public:
  FakeCardFolder() {
    char pattern[] = "/tmp/kelvaron-alsa-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    setenv("ALSA_CONFIG_PATH", FAKE_CARD_CONF, 1);
    setenv("KELVARON_FAKE_STATE", (dir_ / "state").c_str(), 1);
    setenv("KELVARON_FAKE_LOG", (dir_ / "writes").c_str(), 1);
    unsetenv("KELVARON_FAKE_FAIL");
    UseCard("mux");
  }
  ~FakeCardFolder() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  FakeCardFolder(const FakeCardFolder&) = delete;
  FakeCardFolder& operator=(const FakeCardFolder&) = delete;

  // Empty when the folder could not be made.
  const std::filesystem::path& dir() const { return dir_; }

  // The variant the card presents the next time it is opened.
  static void UseCard(const char* kind) {
    setenv("KELVARON_FAKE_CARD", kind, 1);
  }

 private:
  std::filesystem::path dir_;
};

class FakeCardTest : public testing::Test {
 protected:
  void SetUp() override {
    card_ = std::make_unique<FakeCardFolder>();
    dir_ = card_->dir();
    ASSERT_FALSE(dir_.empty());
    TakeNotices();
  }
  void TearDown() override { card_.reset(); }

  void UseCard(const char* kind) { FakeCardFolder::UseCard(kind); }

  std::filesystem::path dir_;

 private:
  std::unique_ptr<FakeCardFolder> card_;
};

#endif  // KELVARON_TESTS_ALSA_FAKE_CARD_TEST_H_
