#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <optional>

#include "console/InputQueue.h"
#include "console/KeyDecoder.h"
#include "console/Terminal.h"
#include "terminal/SystemIo.h"

namespace kadlemor {

// Returns the time on the monotonic clock in the key decoder's
// milliseconds.
KeyDecoder::Millis monotonicMillis();

// Handles the terminal's input. It waits with poll and a deadline, reads
// what has arrived (as much as the terminal's own input queue holds, in one
// read), decodes it, and keeps the keys in order and the answers to a query
// apart from them (InputQueue).
class InputPump final {
public:
    static constexpr std::size_t readSize = 4096;

    // Every read and wait goes through `io`, which must outlive the pump.
    InputPump(int fd, bool utf8, SystemIo& io = systemIo());

    enum class Wait : std::uint8_t {
        ready,        // a byte can be read, or the read will report a hangup
        timedOut,     // `until` has passed
        interrupted,  // a signal that wakes a key wait came (with signalsWake)
        again,        // another signal woke the wait, so wait again
        gone,         // the terminal failed
    };
    // Waits until a byte can be read or `until` passes. With `signalsWake`,
    // the break key, a resize or a continue ends the wait, whether it is
    // pending already or arrives meanwhile. One that comes in the gap
    // between the look at their flags and the wait still wakes it, through
    // the handlers' wake pipe.
    Wait wait(std::optional<KeyDecoder::Millis> until, bool signalsWake);
    // Reads what has arrived and decodes it. Returns false when the terminal
    // is gone (end of file or a failing read).
    bool readAvailable();
    // Called once the decoder's deadline has passed, so that what is pending
    // settles as a key, or is dropped, without waiting for the next byte.
    void settle();
    std::optional<KeyDecoder::Millis> deadline() const { return decoder_.deadline(); }

    bool hasKey() const { return queue_.hasKey(); }
    // Takes the next key typed, if any is queued.
    bool takeKey(Key& key) { return queue_.takeKey(key); }
    std::size_t takeKeys(Key* keys, std::size_t most) { return queue_.takeKeys(keys, most); }
    // Drops the queued keys and whatever the decoder holds.
    void discard();

    // Tells the pump that a cursor report and device attributes were asked
    // for at `askedAt`, and with `background` the background colour too.
    void expectReplies(KeyDecoder::Millis askedAt, bool background = false);
    bool attributesSeen() const { return queue_.attributesSeen(); }
    const std::optional<CellPosition>& reported() const { return queue_.reported(); }
    const std::optional<ReportedColour>& background() const { return queue_.background(); }

private:

    int fd_;
    SystemIo& io_;
    KeyDecoder decoder_;
    InputQueue queue_;
    // The buffer is kept off the stack, which may be small. It is left
    // uninitialised until a read fills it, so that its pages cost nothing
    // before they are used.
    std::array<std::uint8_t, readSize> readBuffer_;
};

}  // namespace kadlemor
