// A path in the temporary folder for a file of the test running now. ctest
// runs tests side by side, each in a process of its own, so a fixed name
// would let one test read or remove the file another has just written.
#ifndef KELVARON_TESTS_SUPPORT_TEST_FILE_PATH_H_
#define KELVARON_TESTS_SUPPORT_TEST_FILE_PATH_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

inline std::string TestFilePath(const std::string& name) {
  const testing::TestInfo* test =
      testing::UnitTest::GetInstance()->current_test_info();
  std::string unique =
      std::string(test->test_suite_name()) + "." + test->name() + "." + name;
  std::replace(unique.begin(), unique.end(), '/', '_');
  return (std::filesystem::path(testing::TempDir()) / ("kelvaron-" + unique))
      .string();
}

#endif  // KELVARON_TESTS_SUPPORT_TEST_FILE_PATH_H_
