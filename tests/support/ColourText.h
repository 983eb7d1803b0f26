#pragma once

#include <cstddef>
#include <string>

#include "console/Colours.h"

namespace kadlemor::testing {

// A channel of a reported colour in as many hex digits as it came with.
inline std::string hexChannel(ColourChannel channel) {
    std::string text(channel.digits, '0');
    unsigned value = channel.value;
    for (std::size_t i = text.size(); i-- > 0; value >>= 4) {
        text[i] = "0123456789abcdef"[value & 0xF];
    }
    return text;
}

}  // namespace kadlemor::testing
