#pragma once

#include <cstdint>

namespace kadlemor {

// The outcome of the last read, shared by every text channel.
enum class ReadStatus : std::uint8_t { ok, failed };

}  // namespace kadlemor
