#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kadlemor {

// The system's words for an error code (GetLastError), as plain ASCII on one
// line without the final stop; the number where the system has no words.
std::string windowsReason(std::uint32_t error);

// Writes every byte to a file, a pipe or a port (a HANDLE), in parts the
// call can take. Gives 0, or the error code: the call's own, or
// ERROR_WRITE_FAULT for a write that took nothing.
std::uint32_t writeWhole(void* handle, std::string_view bytes);

// UTF-8 and UTF-16 both ways; malformed input becomes U+FFFD.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace kadlemor
