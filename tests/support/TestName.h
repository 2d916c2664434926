// The running test's name for a folder of its own: a parameterised test's
// "Name/3" becomes "Name_3", so that the folder is one level and removing it
// removes all of it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace testsupport {

inline std::string currentTestName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

} // namespace testsupport
