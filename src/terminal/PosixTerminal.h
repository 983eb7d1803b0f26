#pragma once

#include <memory>
#include <string>

#include "console/TerminalLink.h"

namespace kadlemor {

class SystemIo;

// The controlling terminal (/dev/tty) as the session's byte link, in raw
// mode for the length of the run. Ctrl-C is the break key: SIGINT sets the
// one flag and wakes a wait. The settings found at open come back on every
// ending: end, restore, a terminating signal (status 128 + the signal), and
// a terminal that is gone on a read or a write (status 129, as for a
// hangup). A stop gives the shell those settings until the program is
// continued in the foreground, which takes raw mode back. What the
// environment says (NO_COLOR, TERM=dumb) is in traits().
class PosixTerminal final : public TerminalLink {
public:
    // Returns null and sets the reason where there is no controlling
    // terminal.
    static std::unique_ptr<PosixTerminal> open(std::string& reason);
    // The same, with every read and write on the terminal going through
    // `io`, which must outlive the terminal.
    static std::unique_ptr<PosixTerminal> open(std::string& reason, SystemIo& io);
    ~PosixTerminal() override;

    TerminalTraits traits() const override;
    ScreenSize size() override;
    Millis now() override;
    void write(std::string_view bytes) override;
    Wake wait(std::optional<Millis> until, bool eventsWake) override;
    bool read(LinkInput& into) override;
    void discardInput() override;
    bool takeBreak() override;
    bool takeResize() override;
    bool takeResumed() override;
    [[noreturn]] void end(int status) override;
    // Puts back the settings found at open and sends the end sequence, once
    // only: for an ending that does not go through end, such as a start-up
    // that failed after raw mode was set.
    void restore();

private:
    PosixTerminal();
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kadlemor
