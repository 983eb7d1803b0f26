#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/WriteLine.h"

namespace kadlemor {

// The keyboard line input, fed one key code at a time. The line is built in
// place in the console's line buffer, so the bytes behind the current length
// still hold the previous line, which Ctrl-D and Ctrl-F type again.
class LineEditor {
public:
    // A line holds at most 126 typed characters and then its CR LF.
    static constexpr std::size_t capacity = 128;
    static constexpr std::size_t maxTyped = capacity - 2;
    using Buffer = std::array<std::uint8_t, capacity>;
    // The echo of one key is at most a whole line erased, BS, blank, BS for
    // each of its characters.
    using Echo = FixedText<3 * maxTyped>;

    // `templateEnd` is how much of the buffer the previous line filled, its
    // line end included, or 0 before the first line.
    LineEditor(Buffer& buffer, std::size_t templateEnd)
        : buffer_(buffer), templateEnd_(templateEnd) {}

    // Takes one key code and appends its echo, as text-output bytes (glyphs,
    // BS, CR, LF), to `echo`. True once Enter has completed the line.
    bool feed(std::uint8_t code, Echo& echo) {
        // Every editing key is a control code: a printable one is typed, and
        // dropped once the line is full. Inline, since a paste is mostly that.
        if (code >= 32) {
            if (length_ < maxTyped) {
                type(code, echo);
            }
            return false;
        }
        return feedControl(code, echo);
    }

    // The number of characters typed so far. Once the line is complete it
    // includes the CR LF.
    std::size_t length() const { return length_; }

private:
    void type(std::uint8_t code, Echo& echo);
    bool feedControl(std::uint8_t code, Echo& echo);
    bool eraseOne(Echo& echo);
    bool recallOne(Echo& echo);

    Buffer& buffer_;
    std::size_t templateEnd_;
    std::size_t length_ = 0;
};

}  // namespace kadlemor
