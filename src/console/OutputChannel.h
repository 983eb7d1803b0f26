#pragma once

#include <string_view>

namespace kadlemor {

// A destination of report lines: the console, the result file, the printer.
class OutputChannel {
public:
    virtual void writeText(std::string_view text) = 0;
    // Ends the line with CR LF.
    virtual void endLine() = 0;

protected:
    OutputChannel() = default;
    OutputChannel(const OutputChannel&) = default;
    OutputChannel& operator=(const OutputChannel&) = default;
    ~OutputChannel() = default;
};

}  // namespace kadlemor
