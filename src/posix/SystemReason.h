#pragma once

#include <string>

namespace kadlemor {

// The system's text for an errno value, untranslated and plain ASCII, so it
// can stand in a line of the dialogue whatever the locale is.
std::string systemReason(int error);

}  // namespace kadlemor
