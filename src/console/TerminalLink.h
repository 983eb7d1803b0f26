#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/Terminal.h"

namespace kadlemor {

// Where a link puts what the terminal sent: raw bytes, which the session
// decodes (keys, escape sequences, the answers to its queries), and keys the
// platform has decoded already (a Windows console's key events, which carry
// their character or PC scan code and must not be parsed as bytes again).
class LinkInput {
public:
    virtual void bytes(std::span<const std::uint8_t> data) = 0;
    virtual void key(Key key) = 0;

protected:
    ~LinkInput() = default;
};

// What a platform must do for the terminal session, and nothing more: move
// bytes both ways, wait for input until a deadline, tell the time and the
// size, and end the process. Everything above it (the start-up query and its
// answers, the background rule, key decoding and the input queue, deadlines,
// type-ahead, resize and resume) is the session's, written once.
class TerminalLink {
public:
    using Millis = std::int64_t;

    enum class Wake : std::uint8_t {
        input,     // input can be read (or the read will report the loss)
        timedOut,  // the deadline passed
        event,     // the break key, a resize or a continue: see take*()
        gone,      // the terminal is lost: end as a hang-up does
    };

    virtual ~TerminalLink() = default;

    // What the terminal understands, fixed for the run.
    virtual TerminalTraits traits() const = 0;
    // The size now, held to 4096 by 4096; 80 by 25 where it cannot tell.
    virtual ScreenSize size() = 0;
    // The cursor where the platform knows it without asking (a Windows
    // console); empty where the session must ask the terminal in bytes.
    virtual std::optional<CellPosition> knownCursor() { return std::nullopt; }
    // Milliseconds on a monotonic clock, from any origin.
    virtual Millis now() = 0;

    // Writes every byte; a terminal that is gone ends the program.
    virtual void write(std::string_view bytes) = 0;
    // Waits until input can be read, or `until` passes (none: no deadline).
    // With `eventsWake`, a break, resize or continue pending already or
    // arriving meanwhile ends the wait as Wake::event.
    virtual Wake wait(std::optional<Millis> until, bool eventsWake) = 0;
    // Moves what has arrived into `into`, without waiting. False when the
    // terminal is gone (end of file, a failing read).
    virtual bool read(LinkInput& into) = 0;
    // Drops input the terminal has sent that no read took yet.
    virtual void discardInput() = 0;

    // Each true once per occurrence, then false until the next.
    virtual bool takeBreak() = 0;
    virtual bool takeResize() = 0;
    // The run was continued after a stop: the link has put its own mode
    // back; the session sends its start again and asks the cursor.
    virtual bool takeResumed() = 0;

    // Restores the terminal (its settings, the end sequence) and ends the
    // process with this status.
    [[noreturn]] virtual void end(int status) = 0;
};

}  // namespace kadlemor
