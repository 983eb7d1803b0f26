#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/Colours.h"
#include "console/Terminal.h"

namespace kadlemor {

// What a run of terminal input bytes means: either a key, or one of the
// terminal's answers to a query, which must never reach the dialogue as
// keys.
struct InputEvent {
    enum class Kind : std::uint8_t {
        key,               // `key` holds the key
        cursorReport,      // ESC [ row ; col R (or ESC [ ? row ; col ; page R)
                           // while a query is outstanding
        deviceAttributes,  // ESC [ ? ... c
        backgroundColour,  // ESC ] 11 ; rgb:R/G/B, ended by BEL or ST, while
                           // the background colour is expected
    };
    Kind kind = Kind::key;
    Key key{};
    CellPosition position{};  // cursorReport only
    ReportedColour colour{};  // backgroundColour only
};

// Tells the terminal's answers to our queries apart from keys. The key
// decoder offers it every byte before reading the byte itself, and the
// result says what the bytes since the last ESC are, this one included:
//
//   partial   they have the form of an answer so far (ESC [ with digits and
//             ';' and perhaps a '?' first, or ESC ] and the beginning of
//             the background answer), so they may still become one and are
//             worth waiting for;
//   complete  this byte ends an answer's form. `reply` holds the answer, or
//             nothing where the form is no answer here (a report nobody
//             asked for, which may be Ctrl+F3, or a colour answer that is
//             malformed or aborted), and then the key decoder reads the
//             bytes as usual;
//   notMine   they do not have an answer's form. The device attributes,
//             whose parameters may hold anything, still end in an answer.
//
// Device attributes, ESC [ ? ... c, are always an answer. They end the wait
// for the others, which the terminal sends before them. A cursor position
// report, ESC [ row ; col R or ESC [ ? row ; col ; page R, is an answer only
// while one is expected, because it looks like Ctrl+F3 (ESC [ 1 ; 5 R). The
// same holds for the background colour, ESC ] 11 ; rgb:R/G/B with 1 to 4 hex
// digits per channel, ended by BEL or ST. A string that begins as that
// answer (ESC ] 1 1 ;) is the answer whatever it holds and however long it
// runs, and gives no colour where it is malformed or overlong. Each answer
// ends its own expectation.
//
// The parser follows escape sequences and strings as the key decoder does,
// whatever is expected, so that an expectation set or ended in the middle of
// one still judges its end correctly. It keeps only the first maxSequence
// bytes of a string. It knows nothing of time: when an answer is owed, and
// how long pending bytes wait for the rest, is the key decoder's business.
class ReplyParser {
public:
    static constexpr std::size_t maxSequence = 32;

    enum class Answer : std::uint8_t { notMine, partial, complete };

    // Tells the parser that a cursor position report has been asked for, and
    // with `background` the background colour too.
    void expect(bool background);
    // Expects nothing any more, once the answers' time is over.
    void forget();
    bool reportExpected() const { return reportExpected_; }
    bool backgroundExpected() const { return backgroundExpected_; }

    Answer offer(std::uint8_t byte, std::optional<InputEvent>& reply);
    // Tells whether the bytes since the last ESC may still become an answer.
    bool mayBecomeReply() const;
    // Tells whether no byte of an escape sequence or string is pending.
    bool idle() const { return state_ == State::ground; }
    // Forgets the bytes seen but keeps what is expected.
    void reset() { state_ = State::ground; }

private:
    enum class State : std::uint8_t {
        ground,
        escape,        // ESC
        csi,           // ESC [ and its parameters
        string,        // ESC ] or ESC P and its payload
        stringEscape,  // an ESC inside a string
    };

    Answer escapeByte(std::uint8_t byte);
    Answer csiByte(std::uint8_t byte, std::optional<InputEvent>& reply);
    Answer stringByte(std::uint8_t byte, std::optional<InputEvent>& reply);
    Answer stringEscapeByte(std::uint8_t byte, std::optional<InputEvent>& reply);
    Answer finishString(std::optional<InputEvent>& reply);
    bool beganAsBackground() const;

    bool reportExpected_ = false;
    bool backgroundExpected_ = false;
    State state_ = State::ground;

    // The CSI sequence read so far. Its parameter bytes are counted, and the
    // numbers of a report are kept from the first maxSequence of them.
    std::size_t csiLength_ = 0;
    bool attributesMarker_ = false;  // '?' first, as device attributes begin
    bool otherMarker_ = false;       // '<', '=' or '>' first
    bool intermediate_ = false;      // a byte 0x20-0x2F among them
    bool reportForm_ = true;         // only digits and ';', after an optional '?'
    std::size_t parameter_ = 0;      // which parameter the digits go to
    std::array<std::uint16_t, 2> position_{};  // row and column, saturating

    // The string read so far: whether it is OSC (ESC ]), as the background
    // answer is, and the first bytes of its payload.
    bool osc_ = false;
    std::array<std::uint8_t, maxSequence> payload_{};
    std::size_t payloadLength_ = 0;
    bool payloadOverlong_ = false;
};

}  // namespace kadlemor
