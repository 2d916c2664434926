/*
 * Sizes the stack once, a negative capacity counting as 0, and moves its items to and from plain
 * int arrays, bottom first.
 */
#include "src/story/IntStack.h"

#include <algorithm>

IntStack::IntStack(int capacity)
    : capacity_(std::max(capacity, 0)), items_(std::make_unique<int[]>(static_cast<size_t>(capacity_))) {}

int IntStack::dump(int* destination) const {
    std::copy(items_.get(), items_.get() + top, destination);
    return top;
}

void IntStack::load(const int* source, int count) {
    top = std::clamp(count, 0, capacity_);
    std::copy(source, source + top, items_.get());
}
