/*
 * Checks a stack of ints with a fixed capacity at its limits: pushing when full, popping when
 * empty, and copying to and from arrays.
 */
#include "src/story/IntStack.h"

#include <gtest/gtest.h>

TEST(IntStack, PushPopIsLastInFirstOut) {
    IntStack s(4);
    s.push(1);
    s.push(true);
    s.push(false);
    s.push(-7);
    EXPECT_EQ(s.pop(), -7);
    EXPECT_EQ(s.pop(), 0);
    EXPECT_EQ(s.pop(), 1);
    EXPECT_EQ(s.pop(), 1);
    EXPECT_TRUE(s.empty());
}

TEST(IntStack, PushOntoAFullStackIsIgnored) {
    IntStack s(2);
    s.push(1);
    s.push(2);
    s.push(3);
    EXPECT_EQ(s.size(), 2);
    // The refused 3 has not overwritten the top.
    EXPECT_EQ(s.pop(), 2);
}

TEST(IntStack, PopOfAnEmptyStackGivesZero) {
    IntStack s(2);
    EXPECT_EQ(s.pop(), 0);
    EXPECT_EQ(s.size(), 0);
    s.push(5);
    s.reset();
    EXPECT_EQ(s.pop(), 0);
}

TEST(IntStack, DumpAndLoadKeepBottomFirstOrder) {
    IntStack s(3);
    s.push(10);
    s.push(20);
    int items[3] = {};
    ASSERT_EQ(s.dump(items), 2);
    EXPECT_EQ(items[0], 10);
    EXPECT_EQ(items[1], 20);
    IntStack t(3);
    const int source[5] = {1, 2, 3, 4, 5};
    t.load(source, 5); // cut to the capacity
    // The first three items are kept, so 3 is on top.
    EXPECT_EQ(t.size(), 3);
    EXPECT_EQ(t.pop(), 3);
    // A negative count leaves the stack empty, dropping the 1 and 2 still on it.
    t.load(source, -1);
    EXPECT_TRUE(t.empty());
}
