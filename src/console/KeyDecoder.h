#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "console/ReplyParser.h"
#include "console/Terminal.h"

namespace kadlemor {

// Receives each event the decoder completes, in order.
class InputSink {
public:
    virtual void take(const InputEvent& event) = 0;
    // Takes a run of printable ASCII bytes, each a key with its own code.
    // The result is the same as taking them one by one, which is what the
    // default does; a sink that can take a run faster overrides it.
    virtual void takePrintable(const std::uint8_t* codes, std::size_t count);

protected:
    ~InputSink() = default;
};

// Turns the bytes read from the terminal into PC keys. It is a push parser:
// it is fed one byte at a time with the time of its arrival and never reads a
// clock itself, so the caller decides how long to wait (deadline) and the
// tests can pass any time they like.
//
// Enter is 13, 127 and 8 are both Backspace (8), 32-126 are themselves, and
// other control bytes keep their codes. In a UTF-8 locale a UTF-8 character
// becomes its code-page-437 byte, or is ignored where it has none; malformed
// input is dropped without eating the valid bytes behind it. Otherwise bytes
// 128-255 are taken as they are. ESC alone for escapeTimeout is Esc (27), and
// ESC followed by a printable byte within that time is Alt plus that key:
// {0, PC scan code}. CSI and SS3
// sequences of xterm, vt220, the Linux console and rxvt, with or without
// modifier parameters, are two-part keys {0, PC scan code}; ESC before such a
// key sequence within escapeTimeout (Alt on rxvt and PuTTY) makes it one key,
// with the PC's Alt scan code where the PC has one (Alt+Up 152, Alt+F1 104),
// never Esc. A complete sequence that means nothing here is swallowed whole;
// a sequence longer than maxSequence bytes is swallowed up to its end without
// being stored.
//
// Strings nobody asked for (a colour or settings answer meant for another
// program, a title report) are swallowed whole: OSC (ESC ]) and DCS (ESC P)
// up to BEL or ST (ESC \). Only the first maxSequence bytes of a string are
// kept, so its length costs nothing. CAN and SUB abort a string as on a VT100 and are swallowed with
// it; any other ESC inside one cuts it off and starts the next sequence; and
// escapeTimeout without a byte drops an unfinished one, so a broken string
// cannot eat the keys typed after it. ESC ] and ESC P with nothing behind
// them are Alt+] and Alt+P once the time is up. An X10 mouse report, ESC [ M
// and exactly three bytes of any value, is swallowed whole too.
//
// The terminal's answers to our queries are told apart by a ReplyParser,
// which sees every byte first. An answer is an event of its own, and an ESC
// before it was Esc. What the parser does not take is read as keys: a cursor
// report nobody expects (ESC [ ... R) is F3 when its first parameter is 1 or
// empty, as xterm sends Ctrl+F3, and is swallowed otherwise, since it can
// only be a late report of a lower row.
//
// A slow link can deliver an answer in pieces farther apart than the Esc
// timeout, and later than the caller's own wait for it. So the answers are
// owed from expectReplies(askedAt) until the device attributes answer comes
// or replyOwed after the query, whichever is first. While they are owed,
// pending bytes that may still become an answer (ESC, ESC [ with a report's
// or the attributes' parameters so far, or a string that is or may become
// the background answer) do not settle at escapeTimeout: they wait for the
// rest, up to that bound, and the rest makes them the answer whatever the
// gap. A real Esc stays usable: the next byte that cannot go on with an
// answer, arriving after the Esc timeout, first settles what is pending by
// the usual rule (ESC is Esc), so keys keep their meaning and order; only an
// Esc pressed alone, with no key after it, while a terminal that never
// answers still owes, waits until the bound. Once the bound has passed
// nothing is owed or expected any more.
class KeyDecoder {
public:
    // Milliseconds on a monotonic clock, from any origin.
    using Millis = std::int64_t;

    static constexpr Millis escapeTimeout = 50;
    // How long the caller waits for the start-up answers before going on.
    static constexpr Millis replyWait = 200;
    // How long after the query its answers are owed. Until then their
    // pieces join up, whatever the gap between them.
    static constexpr Millis replyOwed = 3000;
    // The reply parser keeps the same bound, because what is too long to be
    // a key is too long to be a report.
    static constexpr std::size_t maxSequence = ReplyParser::maxSequence;

    explicit KeyDecoder(bool utf8);

    // Takes one byte that arrived at `now` and appends the events it
    // completes. A pending ESC whose deadline has passed is settled first.
    void feed(std::uint8_t byte, Millis now, InputSink& out);
    // Does the same for every byte of a read, all of them arriving at
    // `now`. A run of printable bytes met while nothing is pending goes to
    // the sink as one run, which is cheaper for pasted text.
    void feed(std::span<const std::uint8_t> bytes, Millis now, InputSink& out);

    // Returns when the pending bytes (a lone ESC, an unfinished sequence)
    // settle on their own if nothing else arrives, or nothing when no byte
    // is waiting for time to pass.
    std::optional<Millis> deadline() const;

    // Called as time passes. At or after the deadline it appends what the
    // pending bytes mean alone (Esc, an Alt key), or drops an unfinished
    // sequence.
    void timeout(Millis now, InputSink& out);

    // Tells the decoder that a cursor position report and device attributes
    // were asked for at `askedAt`, and with `background` the background
    // colour between them. They are owed until replyOwed after that.
    void expectReplies(Millis askedAt, bool background = false);
    // The same without a time: a report is expected, but no byte is held
    // past escapeTimeout for it.
    void expectReplies();
    bool cursorReportExpected() const { return replies_.reportExpected(); }
    bool backgroundExpected() const { return replies_.backgroundExpected(); }

    // Forgets every pending byte, as when type-ahead is discarded.
    void reset();

    // Tells whether bytes are held for a sequence or character that is not
    // yet complete.
    bool pending() const { return state_ != State::ground; }

private:
    enum class State : std::uint8_t {
        ground,
        escape,        // ESC
        csi,           // ESC [ and its parameters
        csiBracket,    // ESC [ [ (the Linux console's F1-F5)
        ss3,           // ESC O
        mouse,         // ESC [ M and its three bytes still to come
        string,        // ESC ] or ESC P and its payload
        stringEscape,  // an ESC inside a string
        utf8,
    };

    void ground(std::uint8_t byte, InputSink& out);
    void escapeByte(std::uint8_t byte, InputSink& out);
    void sequenceByte(std::uint8_t byte, InputSink& out);
    void bracketByte(std::uint8_t byte, InputSink& out);
    void stringByte(std::uint8_t byte);
    void utf8Byte(std::uint8_t byte, InputSink& out);
    void store(std::uint8_t byte);
    void breakOff(std::uint8_t byte, InputSink& out);
    void finish(InputSink& out);
    void settle(InputSink& out);
    void clear();
    void takeReply(const InputEvent& reply, InputSink& out);
    bool heldForReply() const;
    void finishCsi(std::uint8_t final, InputSink& out);
    void finishSs3(std::uint8_t final, InputSink& out);
    void startSequence(State state);
    void escapeBeforeSequence(InputSink& out);
    void sequenceKey(std::uint8_t scanCode, InputSink& out);

    bool utf8_;
    State state_ = State::ground;
    Millis lastByte_ = 0;
    ReplyParser replies_;
    // The time until which the answers are owed. Until then, pending bytes
    // may wait for the rest of an answer.
    std::optional<Millis> owedUntil_;

    // The parameter and intermediate bytes of the sequence being read, or
    // the first bytes of a string's payload.
    std::array<std::uint8_t, maxSequence> sequence_{};
    std::size_t sequenceLength_ = 0;
    bool overlong_ = false;
    // An ESC came before the sequence. It means Alt with the sequence's key,
    // or Esc if the sequence gives no key.
    bool altPrefix_ = false;
    // The byte after ESC that opened the sequence or string ('[', 'O', ']',
    // 'P'). If nothing follows it, it was Alt with that key.
    std::uint8_t introducer_ = 0;
    std::uint8_t mouseBytesLeft_ = 0;

    // The UTF-8 character being read.
    char32_t codePoint_ = 0;
    std::uint8_t continuationsLeft_ = 0;
    char32_t minimum_ = 0;
};

}  // namespace kadlemor
