#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <optional>

#include "console/KeyDecoder.h"
#include "console/Terminal.h"
#include "terminal/SystemIo.h"

namespace kadlemor {

// Now on the monotonic clock, in the key decoder's milliseconds.
KeyDecoder::Millis monotonicMillis();

// The terminal's input: waits with poll and a deadline, reads what arrived
// (as much as the terminal's own input queue holds, in one read), decodes it,
// and keeps the keys in order and the answers to a query apart. Keys typed
// ahead are kept in a ring of maxQueued; what comes beyond is dropped, as the
// terminal's own input queue drops what overflows it.
class InputPump final : private InputSink {
public:
    static constexpr std::size_t maxQueued = 4096;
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

    bool hasKey() const { return count_ != 0; }
    // The next key typed, if any is queued.
    bool takeKey(Key& key);
    // Drops the queued keys and whatever the decoder holds.
    void discard();

    // A cursor report and device attributes were asked for at `askedAt`,
    // and with `background` the background colour too.
    void expectReplies(KeyDecoder::Millis askedAt, bool background = false);
    bool attributesSeen() const { return attributesSeen_; }
    const std::optional<CellPosition>& reported() const { return reported_; }
    const std::optional<ReportedColour>& background() const { return background_; }

private:
    // Keys join the queue in order; answers are noted, late ones fall away.
    void take(const InputEvent& event) override;

    int fd_;
    SystemIo& io_;
    KeyDecoder decoder_;
    // The queued keys: count_ of them from first_ on, wrapping at the end.
    std::array<Key, maxQueued> keys_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    // Kept off the stack, which may be small.
    std::array<std::uint8_t, readSize> readBuffer_{};
    std::optional<CellPosition> reported_;
    std::optional<ReportedColour> background_;
    bool attributesSeen_ = false;
};

}  // namespace kadlemor
