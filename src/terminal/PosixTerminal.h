#pragma once

#include <memory>
#include <string>

#include "console/Terminal.h"

namespace kadlemor {

class SystemIo;

// The controlling terminal (/dev/tty), in raw mode for the length of the
// run. Ctrl-C is the break key: SIGINT sets the one flag and wakes readKey.
// The settings found at open come back on every ending: endProgram, restore,
// a terminating signal (status 128 + the signal), and a terminal that is
// gone on a read or a write (status 129, as for a hangup). A stop from
// outside (SIGTSTP, SIGTTIN, SIGTTOU) gives the shell those settings until
// the program is continued in the foreground, which takes raw mode back.
// Ctrl-Z itself is a plain key. A resize is picked up with takeResize, and
// what the environment says (NO_COLOR, TERM=dumb) is in traits().
class PosixTerminal final : public Terminal {
public:
    // Returns null and sets the reason where there is no controlling
    // terminal.
    static std::unique_ptr<PosixTerminal> open(std::string& reason);
    // The same, but with every read, write and wait on the terminal going
    // through `io`, which must outlive the terminal.
    static std::unique_ptr<PosixTerminal> open(std::string& reason, SystemIo& io);
    ~PosixTerminal() override;

    ScreenSize size() const override;
    TerminalTraits traits() const override;
    CellPosition startCursor() override;
    bool lightBackground() override;
    bool takeResize(ScreenSize& size, std::optional<CellPosition>& cursor) override;
    bool takeResumed() override;
    void write(std::string_view bytes) override;
    bool keyQueued() const override;
    std::size_t takeQueuedKeys(Key* keys, std::size_t most) override;
    KeyResult readKey(Key& key) override;
    bool takeBreakRequest() override;
    void discardTypeahead() override;
    [[noreturn]] void endProgram(int status) override;
    // Puts back the settings found at open and sends the end sequence, once
    // only. It serves an ending that does not go through endProgram, such as
    // a start-up that failed after raw mode was set.
    void restore();

private:
    PosixTerminal();
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kadlemor
