#pragma once

#include <string>

#include "console/OutputChannel.h"

namespace kadlemor {

// Where a printout goes: the report writes its lines, then ends the
// printout, after which the outcome is known. A failure sets the shared I/O
// status, as on every text channel, and keeps its words.
class Printer : public virtual OutputChannel {
public:
    // Ends one printout; nothing is held back after it.
    virtual void finishPrintout() = 0;
    // The words for the first failure, empty while there was none.
    virtual const std::string& failureReason() const = 0;

protected:
    Printer() = default;
    ~Printer() = default;
};

}  // namespace kadlemor
