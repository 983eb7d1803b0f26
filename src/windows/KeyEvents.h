#pragma once

#include <cstdint>

#include "console/Terminal.h"

namespace kadlemor {

// One key event of a Windows console (KEY_EVENT_RECORD), in plain types.
struct ConsoleKeyEvent {
    bool down = true;
    std::uint16_t repeat = 1;
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;  // the PC's scan code of the key
    char16_t character = 0;
    std::uint32_t controlKeys = 0;  // dwControlKeyState
};

// What one event gives the program.
struct KeyEventResult {
    enum class Kind : std::uint8_t {
        none,     // nothing: a key release, a modifier alone, no code
        key,      // `key`, `count` times
        altByte,  // Alt with a printable ASCII key: ESC and `byte`, `count`
                  // times, decoded as the terminal's ESC and that key are
    };
    Kind kind = Kind::none;
    Key key;
    std::uint8_t byte = 0;
    std::uint16_t count = 1;
};

// A key with a character gives that character, in code page 437 (ASCII as
// itself; a character without a code-page-437 byte gives nothing), DEL
// giving Backspace (8) as on the terminal. Esc is 27 whatever the console
// gives as its character. A key without a character gives the two-part key
// {0, its PC scan code}, F11 and F12 as the PC's 133 and 134. Alt (without
// Ctrl, since Alt with Ctrl is AltGr, which types characters) with a key is
// what ESC and that key are on the terminal: for a printable ASCII key that
// pair of bytes, for another key its two-part key. A character composed with
// Alt on the keypad comes with the release of Alt, and is taken then.
KeyEventResult decodeKeyEvent(const ConsoleKeyEvent& event);

}  // namespace kadlemor
