#pragma once

#include <cstdint>

namespace kadlemor {

// The outcome of the text input and output since it was last taken, shared
// by the console's reads and the result file's and the printer's writes.
// Once failed, it stays so, and the text channels drop what they are given,
// until the console takes it.
enum class IoStatus : std::uint8_t { ok, failed };

}  // namespace kadlemor
