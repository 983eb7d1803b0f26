#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/Terminal.h"

namespace kadlemor {

// What a run of terminal input bytes means: a key, or one of the terminal's
// answers to a query, which must never reach the dialogue as keys.
struct InputEvent {
    enum class Kind : std::uint8_t {
        key,               // `key` holds the key
        cursorReport,      // ESC [ row ; col R (or ESC [ ? row ; col ; page R)
                           // while a query is outstanding
        deviceAttributes,  // ESC [ ? ... c
    };
    Kind kind = Kind::key;
    Key key{};
    CellPosition position{};  // cursorReport only
};

// Turns the bytes read from the terminal into PC keys. A push parser: it is
// fed one byte at a time with the time of its arrival and never reads a clock
// itself, so the caller decides how long to wait (deadline) and the tests
// can pass any time they like.
//
// Keys: 13 Enter; 127 and 8 Backspace (8); 32-126 themselves; other control
// bytes keep their codes. In a UTF-8 locale a UTF-8 character becomes its
// code-page-437 byte (ignored where it has none; malformed input is dropped
// without eating the valid bytes behind it); otherwise bytes 128-255 are taken
// as they are. ESC alone for escapeTimeout is Esc (27); ESC and a printable
// byte within that time is Alt plus that key: {0, PC scan code}. CSI and SS3
// sequences of xterm, vt220, the Linux console and rxvt, with or without
// modifier parameters, are two-part keys {0, PC scan code}; ESC before such a
// key sequence within escapeTimeout (Alt on rxvt and PuTTY) makes it one key,
// with the PC's Alt scan code where the PC has one (Alt+Up 152, Alt+F1 104),
// never Esc. A complete sequence that means nothing here is swallowed whole;
// a sequence longer than maxSequence bytes is swallowed up to its end without
// being stored (a long device attributes answer still counts as that answer).
//
// Cursor position reports look like Ctrl+F3 on xterm (ESC [ 1 ; 5 R), so
// ESC [ ... R counts as a report only from expectReplies() until the
// device attributes answer (which the terminal sends behind the report) or the
// report itself arrives; at any other time it is F3 when its first parameter
// is 1 or empty, and swallowed otherwise (a late report with a row above 1).
//
// A slow link can deliver an answer in pieces farther apart than the Esc
// timeout. So from expectReplies(askedAt) until the device attributes answer
// or replyWait after the query, whichever comes first, a pending ESC or an
// unfinished CSI sequence that could still become an answer does not settle
// at escapeTimeout: it waits for the rest up to that bound. A byte that
// cannot continue an answer, arriving after the Esc timeout, first settles
// what is pending by the usual rule, so keys keep their meaning and order.
class KeyDecoder {
public:
    // Milliseconds on a monotonic clock; any origin.
    using Millis = std::int64_t;

    static constexpr Millis escapeTimeout = 50;
    static constexpr Millis replyWait = 200;
    static constexpr std::size_t maxSequence = 32;

    explicit KeyDecoder(bool utf8);

    // One byte that arrived at `now`. Appends the events it completes; a
    // pending ESC whose deadline has passed is settled first.
    void feed(std::uint8_t byte, Millis now, std::vector<InputEvent>& out);

    // When the pending bytes settle on their own if nothing else arrives
    // (a lone ESC, an unfinished sequence); none when nothing waits for time.
    std::optional<Millis> deadline() const;

    // Time has passed: at or after the deadline, appends what the pending
    // bytes mean alone (Esc, an Alt key) or drops an unfinished sequence.
    void timeout(Millis now, std::vector<InputEvent>& out);

    // A cursor position report and device attributes have been asked for at
    // `askedAt`; their pieces are waited for up to replyWait after it.
    void expectReplies(Millis askedAt);
    // The same without a wait of its own: nothing is held past escapeTimeout.
    void expectReplies();
    bool cursorReportExpected() const { return cursorReportExpected_; }

    // Forgets every pending byte (type-ahead discarded).
    void reset();

    // Whether bytes are held for a sequence or character not yet complete.
    bool pending() const { return state_ != State::ground; }

private:
    enum class State : std::uint8_t { ground, escape, csi, csiBracket, ss3, utf8 };

    void ground(std::uint8_t byte, std::vector<InputEvent>& out);
    void settle(std::vector<InputEvent>& out);
    void finishCsi(std::uint8_t final, bool overlong, std::vector<InputEvent>& out);
    void finishSs3(std::uint8_t final, std::vector<InputEvent>& out);
    void startSequence(State state);
    void escapeBeforeSequence(std::vector<InputEvent>& out);
    void sequenceKey(std::uint8_t scanCode, std::vector<InputEvent>& out);
    void sequenceCharacter(std::uint8_t code, std::vector<InputEvent>& out);
    bool mayBecomeReply() const;
    bool continuesReply(std::uint8_t byte) const;

    bool utf8_;
    State state_ = State::ground;
    Millis lastByte_ = 0;
    bool cursorReportExpected_ = false;
    // Until when pending bytes may wait for the rest of an answer.
    std::optional<Millis> repliesUntil_;

    // Parameter and intermediate bytes of the sequence being read.
    std::array<std::uint8_t, maxSequence> sequence_{};
    std::size_t sequenceLength_ = 0;
    bool overlong_ = false;
    // An ESC came before the sequence: Alt with its key, or Esc if none.
    bool altPrefix_ = false;

    // The UTF-8 character being read.
    char32_t codePoint_ = 0;
    std::uint8_t continuationsLeft_ = 0;
    char32_t minimum_ = 0;
};

}  // namespace kadlemor
