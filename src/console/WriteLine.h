#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "console/OutputChannel.h"

namespace kadlemor {

// Writes the text, then its line end.
inline void writeLine(OutputChannel& channel, std::string_view text) {
    channel.writeText(text);
    channel.endLine();
}

// Text built in place, on the stack: the lines of a box, the echo of a key.
// The builder sizes it for the longest text it makes; what would not fit is
// dropped rather than written past the end.
template <std::size_t Capacity>
class FixedText {
public:
    static constexpr std::size_t capacity = Capacity;

    FixedText& operator+=(char c) {
        if (size_ < Capacity) {
            bytes_[size_++] = c;
        }
        return *this;
    }
    FixedText& operator+=(std::string_view text) {
        const std::size_t n = std::min(text.size(), Capacity - size_);
        std::copy_n(text.data(), n, bytes_.data() + size_);
        size_ += n;
        return *this;
    }
    // Appends `count` copies of the byte `c`.
    FixedText& append(std::size_t count, char c) {
        const std::size_t n = std::min(count, Capacity - size_);
        std::fill_n(bytes_.data() + size_, n, c);
        size_ += n;
        return *this;
    }

    std::size_t size() const { return size_; }
    std::string_view view() const { return {bytes_.data(), size_}; }

private:
    std::array<char, Capacity> bytes_;
    std::size_t size_ = 0;
};

}  // namespace kadlemor
