#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/Terminal.h"

namespace kadlemor {

// The keys typed ahead, in the order typed. Keys beyond the capacity are
// dropped, as a terminal's own input queue drops what overflows it.
class InputQueue final {
public:
    static constexpr std::size_t capacity = 4096;

    bool empty() const { return count_ == 0; }
    void push(Key key) {
        if (count_ < capacity) {
            keys_[(first_ + count_) % capacity] = key;
            ++count_;
        }
    }
    bool take(Key& key) {
        if (count_ == 0) {
            return false;
        }
        key = keys_[first_];
        first_ = (first_ + 1) % capacity;
        --count_;
        return true;
    }
    void clear() {
        first_ = 0;
        count_ = 0;
    }

private:
    std::array<Key, capacity> keys_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

}  // namespace kadlemor
