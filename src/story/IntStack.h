#pragma once

#include <cstddef>
#include <memory>

// The interpreter's fixed-capacity stack of 32-bit ints (calls, expression
// values, game phases). Misuse is absorbed rather than undefined: a push
// onto a full stack is ignored and a pop of an empty stack gives 0.
class IntStack {
public:
    explicit IntStack(int capacity);

    // Inline: the interpreter pushes and pops on almost every instruction.
    void push(int value) {
        if (top >= capacity_) return;
        items_[static_cast<size_t>(top++)] = value;
    }
    void push(bool value) { push(value ? 1 : 0); }
    int pop() {
        if (top <= 0) return 0;
        return items_[static_cast<size_t>(--top)];
    }
    void reset() { top = 0; }

    // Copies the items, bottom first, into `destination` (room for
    // capacity() items) and returns their number.
    int dump(int* destination) const;
    // Replaces the content with `count` items from `source` (cut to the
    // capacity; a negative count empties the stack).
    void load(const int* source, int count);

    int size() const { return top; }
    int capacity() const { return capacity_; }
    bool empty() const { return top == 0; }
    bool full() const { return top >= capacity_; }

    int top = 0; // number of items

private:
    int capacity_;
    std::unique_ptr<int[]> items_;
};
