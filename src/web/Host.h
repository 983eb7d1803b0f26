#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/Terminal.h"

namespace kadlemor {

// What the page gives the program: its terminal's bytes both ways, a clock,
// the terminal's size, the print dialog and the end of the program. In the
// browser every wait is an await of the page's events; tests bring their own.
class Host {
public:
    using Millis = std::int64_t;

    // Milliseconds on a monotonic clock; any origin.
    virtual Millis now() = 0;
    // The terminal's size now.
    virtual ScreenSize size() = 0;
    virtual void write(std::string_view bytes) = 0;
    // Waits until the terminal sends bytes, or at most `timeout` where one is
    // given, and returns the bytes that came, empty when the time ran out.
    // Every byte sent before the call is in the result: nothing is held back.
    virtual std::string waitInput(std::optional<Millis> timeout) = 0;
    // Drops whatever the terminal has sent and no wait took yet.
    virtual void discardInput() = 0;
    // Shows the printout (UTF-8, lines ended by LF) in the print dialog.
    // Returns the words for what went wrong, empty once the dialog opened.
    virtual std::string print(std::string_view text) = 0;
    // The program is over with this status; it never goes on.
    [[noreturn]] virtual void exit(int status) = 0;

protected:
    ~Host() = default;
};

}  // namespace kadlemor
