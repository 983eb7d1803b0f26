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

// Now on the monotonic clock, in the key decoder's milliseconds.
KeyDecoder::Millis monotonicMillis();

// The terminal's input: waits with poll and a deadline, reads what arrived
// (as much as the terminal's own input queue holds, in one read), decodes it,
// and keeps the keys in order and the answers to a query apart (InputQueue).
class InputPump final {
public:
    static constexpr std::size_t readSize = 4096;

    // Every read and wait goes through `io`, which must outlive the pump.
    InputPump(int fd, bool utf8, SystemIo& io = systemIo());

    enum class Wait : std::uint8_t {
        ready,        // a byte can be read (or the read tells of a hangup)
        timedOut,     // `until` passed
        interrupted,  // a signal that wakes a key wait came (signalsWake only)
        again,        // another signal woke the wait: wait again
        gone,         // the terminal failed
    };
    // Waits until a byte can be read or `until` passes. With `signalsWake`,
    // the break key, a resize or a continue (pending already or arriving
    // meanwhile) ends the wait; one in the gap between the look at their
    // flags and the wait still wakes it, by the handlers' wake pipe.
    Wait wait(std::optional<KeyDecoder::Millis> until, bool signalsWake);
    // Reads what has arrived and decodes it; false when the terminal is gone
    // (end of file or a failing read).
    bool readAvailable();
    // The decoder's deadline has passed: what is pending settles.
    void settle();
    std::optional<KeyDecoder::Millis> deadline() const { return decoder_.deadline(); }

    bool hasKey() const { return queue_.hasKey(); }
    // The next key typed, if any is queued.
    bool takeKey(Key& key) { return queue_.takeKey(key); }
    std::size_t takeKeys(Key* keys, std::size_t most) { return queue_.takeKeys(keys, most); }
    // Drops the queued keys and whatever the decoder holds.
    void discard();

    // A cursor report and device attributes were asked for at `askedAt`,
    // and with `background` the background colour too.
    void expectReplies(KeyDecoder::Millis askedAt, bool background = false);
    bool attributesSeen() const { return queue_.attributesSeen(); }
    const std::optional<CellPosition>& reported() const { return queue_.reported(); }
    const std::optional<ReportedColour>& background() const { return queue_.background(); }

private:

    int fd_;
    SystemIo& io_;
    KeyDecoder decoder_;
    InputQueue queue_;
    // Kept off the stack, which may be small; left unwritten until a read
    // fills it, so that its pages cost nothing before they are used.
    std::array<std::uint8_t, readSize> readBuffer_;
};

}  // namespace kadlemor
