#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "console/Colours.h"
#include "console/Terminal.h"

namespace kadlemor {

// What a run of terminal input bytes means: a key, or one of the terminal's
// answers to a query, which must never reach the dialogue as keys.
struct InputEvent {
    enum class Kind : std::uint8_t {
        key,
        cursorReport,      // ESC [ row ; col R, or ESC [ ? row ; col ; page R, while owed
        deviceAttributes,  // ESC [ ? ... c
        backgroundColour,  // ESC ] 11 ; rgb:R/G/B ended by BEL or ST, while owed
    };
    Kind kind = Kind::key;
    Key key{};
    CellPosition position{};  // cursorReport only
    ReportedColour colour{};  // backgroundColour only
};

class InputSink {
public:
    virtual void take(const InputEvent& event) = 0;

protected:
    ~InputSink() = default;
};

// Turns the bytes read from the terminal into PC keys and answers. It is a
// push parser with time passed in, so the caller owns every wait and the
// tests choose the clock.
//
// Sequences are framed the way terminals frame them, so that one nobody
// planned for is consumed whole and its bytes never become typed text: CSI
// runs to its final byte over parameters and intermediates (`$` ends one
// only in rxvt's shifted keys, ESC [ 2 $), strings (OSC, DCS, APC, PM, SOS)
// run to BEL or ST and keep only their first maxSequence bytes, and an X10
// mouse report is ESC [ M and three raw bytes. An unfinished sequence is
// dropped once escapeTimeout passes without a byte, so a broken one cannot
// eat the keys typed after it; ESC and an introducer alone were Alt keys.
//
// The answers are recognised from the same framed sequence. A cursor report
// looks like Ctrl+F3 (ESC [ 1 ; 5 R), so it is an answer only while one is
// owed; an unasked one with a row above 1 can only be a late report and is
// swallowed. Each query owes one report and one device attributes answer,
// and the attributes come last, so they end the reports owed. The
// background answer is owed on its own: a multiplexer may answer the
// attributes itself before the outer terminal's colour arrives.
//
// A slow link delivers answers in pieces farther apart than the Esc timeout,
// so while an answer is owed (up to replyOwed after its query) pending bytes
// that may still become one wait for the rest whatever the gap. The next
// byte that cannot continue an answer settles them by the usual rule first,
// so a real Esc followed by a key keeps its meaning.
class KeyDecoder {
public:
    using Millis = std::int64_t;

    static constexpr Millis escapeTimeout = 50;
    // How long the session waits for the start-up answers before going on.
    static constexpr Millis replyWait = 200;
    // How long after its query an answer is owed.
    static constexpr Millis replyOwed = 3000;
    static constexpr std::size_t maxSequence = 32;

    explicit KeyDecoder(bool utf8);

    // A pending sequence whose time is up settles before the byte is read.
    void feed(std::uint8_t byte, Millis now, InputSink& out);
    void feed(std::span<const std::uint8_t> bytes, Millis now, InputSink& out) {
        for (std::uint8_t byte : bytes) {
            feed(byte, now, out);
        }
    }

    // When the pending bytes settle on their own if nothing else arrives;
    // empty when none waits for time to pass.
    std::optional<Millis> deadline() const;
    // At or after the deadline, what the pending bytes mean alone (Esc, an
    // Alt key) goes out, or an unfinished sequence is dropped.
    void timeout(Millis now, InputSink& out);

    // A cursor report and device attributes were asked for at `askedAt`,
    // and with `background` the background colour before them.
    void expectReplies(Millis askedAt, bool background);
    // How many queries still owe their device attributes.
    std::size_t queriesOwed() const { return queriesOwed_; }
    bool backgroundOwed() const { return backgroundOwed_; }

    // Forgets every pending byte, as when type-ahead is discarded.
    void reset();

private:
    enum class State : std::uint8_t {
        ground,
        escape,        // ESC
        csi,           // ESC [ and its parameters and intermediates
        csiBracket,    // ESC [ [ (the Linux console's F1-F5)
        ss3,           // ESC O
        mouse,         // ESC [ M and its three bytes still to come
        string,        // ESC ] P _ ^ X and the payload
        stringEscape,  // an ESC inside a string
        utf8,
    };

    void ground(std::uint8_t byte, InputSink& out);
    void escapeByte(std::uint8_t byte, InputSink& out);
    void csiByte(std::uint8_t byte, InputSink& out);
    void ss3Byte(std::uint8_t byte, InputSink& out);
    void bracketByte(std::uint8_t byte, InputSink& out);
    void stringByte(std::uint8_t byte, InputSink& out);
    void utf8Byte(std::uint8_t byte, InputSink& out);
    void store(std::uint8_t byte);
    void breakOff(std::uint8_t byte, InputSink& out);
    void finish(InputSink& out);
    void settle(InputSink& out);
    void startSequence(State state);
    void escapeBeforeSequence(InputSink& out);
    void sequenceKey(std::uint8_t scanCode, InputSink& out);
    void finishCsi(std::uint8_t final, InputSink& out);
    void finishString(InputSink& out);
    bool owed() const { return owedUntil_.has_value(); }
    bool reportForm() const;
    bool beganAsBackground() const;
    bool mayBecomeReply() const;
    bool continuesReply(std::uint8_t byte) const;

    bool utf8_;
    State state_ = State::ground;
    Millis lastByte_ = 0;

    std::optional<Millis> owedUntil_;
    std::size_t queriesOwed_ = 0;
    std::size_t reportsOwed_ = 0;
    bool backgroundOwed_ = false;

    // The parameter and intermediate bytes of the sequence, or the first
    // bytes of a string's payload.
    std::array<std::uint8_t, maxSequence> sequence_{};
    std::size_t sequenceLength_ = 0;
    bool overlong_ = false;
    // An ESC came before the sequence: Alt with its key, or Esc if it gives
    // none.
    bool altPrefix_ = false;
    // The byte after ESC that opened the sequence or string; alone, it was
    // Alt with that key.
    std::uint8_t introducer_ = 0;
    std::uint8_t mouseBytesLeft_ = 0;

    char32_t codePoint_ = 0;
    std::uint8_t continuationsLeft_ = 0;
    char32_t minimum_ = 0;
};

}  // namespace kadlemor
