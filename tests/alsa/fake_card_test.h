// For the tests against the test card plugin (fake_card_plugin.cc): a
// fixture that points alsa-lib at the card's configuration and gives each
// test a temporary folder for the card's state and its log of writes.
#ifndef KELVARON_TESTS_ALSA_FAKE_CARD_TEST_H_
#define KELVARON_TESTS_ALSA_FAKE_CARD_TEST_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "support/show_error_recorder.h"

class FakeCardTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kelvaron-alsa-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("ALSA_CONFIG_PATH", FAKE_CARD_CONF, 1);
    setenv("KELVARON_FAKE_STATE", (dir_ / "state").c_str(), 1);
    setenv("KELVARON_FAKE_LOG", (dir_ / "writes").c_str(), 1);
    unsetenv("KELVARON_FAKE_FAIL");
    UseCard("mux");
    TakeNotices();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The variant the card presents the next time it is opened.
  void UseCard(const char* kind) { setenv("KELVARON_FAKE_CARD", kind, 1); }

  std::filesystem::path dir_;
};

#endif  // KELVARON_TESTS_ALSA_FAKE_CARD_TEST_H_
