// Pictures compared pixel for pixel, for tests that check one way of
// drawing against another.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/render/Image.h"

namespace testsupport {

inline bool samePixels(const engine::Image& a, const engine::Image& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (!std::equal(a.row(y), a.row(y) + a.width(), b.row(y))) return false;
    return true;
}

// The first differing pixel, for a failure message.
inline std::string firstDifference(const engine::Image& a, const engine::Image& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.row(y)[x] != b.row(y)[x]) return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "none";
}

// Fails at the first pixel that differs, naming it.
inline void expectSamePixels(const engine::Image& got, const engine::Image& want, const std::string& what) {
    ASSERT_EQ(got.width(), want.width()) << what;
    ASSERT_EQ(got.height(), want.height()) << what;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            ASSERT_EQ(got.pixel(x, y), want.pixel(x, y)) << what << " at " << x << ", " << y;
}

} // namespace testsupport
