#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kadlemor {

// What a console that parses no escape sequence is told to do, one call per
// step of the program's output. The attribute is a console attribute word:
// foreground in bits 0-3 and background in bits 4-7, blue, green, red and
// intensity, which is the PC's own order.
class ConsoleActions {
public:
    // Characters at the cursor, in the attribute last set; never a control.
    virtual void text(std::u16string_view characters) = 0;
    virtual void attribute(std::uint16_t word) = 0;
    virtual void carriageReturn() = 0;
    // Down one row; on the bottom row the window scrolls up by one.
    virtual void lineFeed() = 0;
    virtual void backspace() = 0;
    // The cursor to the window's top-left corner.
    virtual void home() = 0;
    // The whole window blank in the attribute last set; the cursor stays.
    virtual void clearWindow() = 0;
    // From the cursor to the row's end blank in the attribute last set.
    virtual void eraseToLineEnd() = 0;
    virtual void autowrap(bool on) = 0;
    virtual void cursorVisible(bool on) = 0;

protected:
    ~ConsoleActions() = default;
};

// UTF-8 taken a byte at a time, so that a character cut between two writes
// waits for its rest. The bytes below 0x80 outside a character are the
// caller's.
class Utf8Decoder {
public:
    bool inCharacter() const { return left_ > 0; }
    // Starts a character at a lead byte; false for a byte that cannot lead.
    bool start(std::uint8_t byte);
    // A continuation byte (0x80 to 0xBF) of the character begun: the code
    // point once the character is whole, U+FFFD where it is malformed
    // (overlong, a surrogate, beyond U+10FFFF), nothing before.
    std::optional<char32_t> add(std::uint8_t byte);
    // Gives up the character begun, which a byte that continues nothing cut.
    void drop() { left_ = 0; }

private:
    char32_t codePoint_ = 0;
    char32_t minimum_ = 0;
    std::uint8_t left_ = 0;
};

// Carries out the program's own output stream on such a console: UTF-8
// text, CR, LF and BS, and the sequences the console renderer and the
// terminal's start and end send: SGR (reset, foreground 30-37 and 90-97,
// background 40-47 and 100-107, 39 and 49 for the start colours; blink has
// no console attribute and changes nothing), ESC [ H, ESC [ 2 J, ESC [ K,
// ESC [ ? 7 h/l and ESC [ ? 25 h/l. Any other sequence, and any string
// (OSC, DCS, APC, PM, SOS up to BEL or ST), is consumed without a step, and
// so are the other control bytes: no byte of them becomes a cell. Malformed
// UTF-8 shows as U+FFFD. A sequence or character cut between two feeds goes
// on in the next.
class ConsoleStream {
public:
    // `startAttribute` is what SGR 0 puts back (the console's own colours).
    explicit ConsoleStream(std::uint16_t startAttribute);

    void feed(std::string_view bytes, ConsoleActions& to);

private:
    enum class State : std::uint8_t { ground, escape, csi, string, stringEscape };
    static constexpr std::size_t maxParameters = 16;

    void ground(std::uint8_t byte, ConsoleActions& to);
    void escape(std::uint8_t byte, ConsoleActions& to);
    void csi(std::uint8_t byte, ConsoleActions& to);
    void finishCsi(std::uint8_t final, ConsoleActions& to);
    void selectGraphics(ConsoleActions& to);
    void flushText(ConsoleActions& to);
    void dropPartialCharacter();

    std::uint16_t start_;
    std::uint16_t attribute_;
    State state_ = State::ground;

    std::u16string pending_;
    Utf8Decoder utf8_;

    std::array<std::uint16_t, maxParameters> parameters_{};
    std::size_t parameterCount_ = 0;
    bool privateMarker_ = false;
    bool intermediate_ = false;
    bool overlong_ = false;
};

// UTF-8 to UTF-16 for a console that parses the sequences itself: every
// byte goes on, a character cut between two writes waits for its rest, and
// malformed UTF-8 shows as U+FFFD.
class Utf16Stream {
public:
    void convert(std::string_view bytes, std::u16string& out);

private:
    Utf8Decoder utf8_;
};

}  // namespace kadlemor
