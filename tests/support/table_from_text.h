// For the tests: a settings table loaded from the text of a settings file.
#ifndef KELVARON_SUPPORT_TABLE_FROM_TEXT_H_
#define KELVARON_SUPPORT_TABLE_FROM_TEXT_H_

#include <memory>
#include <string>

#include "settings/load_settings.h"
#include "support/show_error_recorder.h"

inline std::unique_ptr<SettingsTable> TableFromText(const std::string& text) {
  auto table = std::make_unique<SettingsTable>();
  MemoryBytes bytes(text.data(), text.size());
  LoadSettingsFrom(bytes, *table, TestNotices());
  return table;
}

#endif  // KELVARON_SUPPORT_TABLE_FROM_TEXT_H_
