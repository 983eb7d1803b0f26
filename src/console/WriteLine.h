#pragma once

#include <string_view>

#include "console/OutputChannel.h"

namespace kadlemor {

// A line: the text, then its line end.
inline void writeLine(OutputChannel& channel, std::string_view text) {
    channel.writeText(text);
    channel.endLine();
}

}  // namespace kadlemor
