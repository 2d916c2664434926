#include "src/story/IntStack.h"

#include <algorithm>

IntStack::IntStack(int capacity)
    : capacity_(std::max(capacity, 0)), items_(std::make_unique<int[]>(static_cast<size_t>(capacity_))) {}

void IntStack::push(int value) {
    if (top >= capacity_) return;
    items_[static_cast<size_t>(top++)] = value;
}

int IntStack::pop() {
    if (top <= 0) return 0;
    return items_[static_cast<size_t>(--top)];
}

int IntStack::dump(int* destination) const {
    std::copy(items_.get(), items_.get() + top, destination);
    return top;
}

void IntStack::load(const int* source, int count) {
    top = std::clamp(count, 0, capacity_);
    std::copy(source, source + top, items_.get());
}
