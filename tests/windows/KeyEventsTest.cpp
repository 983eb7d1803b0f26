// A Windows console's key events as the PC keys they give.

#include <gtest/gtest.h>

#include <cstdint>

#include "windows/KeyEvents.h"

namespace kadlemor {
namespace {

constexpr std::uint32_t leftAlt = 0x02, rightAlt = 0x01, leftCtrl = 0x08, shift = 0x10, enhanced = 0x100;

ConsoleKeyEvent press(std::uint16_t virtualKey, std::uint16_t scanCode, char16_t character,
                      std::uint32_t controlKeys = 0) {
    ConsoleKeyEvent event;
    event.virtualKey = virtualKey;
    event.scanCode = scanCode;
    event.character = character;
    event.controlKeys = controlKeys;
    return event;
}

TEST(KeyEvents, EachEventGivesThePcKey) {
    struct Case {
        const char* what;
        ConsoleKeyEvent event;
        std::uint8_t code;
        std::uint8_t scan;
    };
    const Case cases[] = {
        {"a", press(0x41, 0x1E, u'a'), 'a', 0},
        {"Shift+A", press(0x41, 0x1E, u'A', shift), 'A', 0},
        {"Enter", press(0x0D, 0x1C, u'\r'), 13, 0},
        {"Backspace", press(0x08, 0x0E, u'\b'), 8, 0},
        {"Ctrl+Backspace (DEL)", press(0x08, 0x0E, u'\x7f', leftCtrl), 8, 0},
        {"Ctrl+S", press(0x53, 0x1F, u'\x13', leftCtrl), 19, 0},
        // wine gives Esc no character, Windows gives 27.
        {"Esc on wine", press(0x1B, 0x01, 0), 27, 0},
        {"Esc on Windows", press(0x1B, 0x01, u'\x1b'), 27, 0},
        // Characters in code page 437, also typed with AltGr (Ctrl+Alt).
        {"a acute", press(0xDE, 0x28, u'\u00E1'), 0xA0, 0},
        {"AltGr sharp s", press(0x53, 0x1F, u'\u00DF', rightAlt | leftCtrl), 0xE1, 0},
        {"AltGr backslash", press(0x51, 0x10, u'\\', rightAlt | leftCtrl), '\\', 0},
        // Keys without a character: the PC scan code.
        {"Up", press(0x26, 0x48, 0, enhanced), 0, 72},
        {"Delete", press(0x2E, 0x53, 0, enhanced), 0, 83},
        {"F1", press(0x70, 0x3B, 0), 0, 59},
        {"F10", press(0x79, 0x44, 0), 0, 68},
        {"F11", press(0x7A, 0x57, 0), 0, 133},
        {"F12", press(0x7B, 0x58, 0), 0, 134},
        {"Shift+F12", press(0x7B, 0x58, 0, shift), 0, 134},
        {"Ctrl+2 (NUL)", press(0x32, 0x03, 0, leftCtrl), 0, 3},
        // Alt with a key without a character.
        {"Alt+Down", press(0x28, 0x50, 0, leftAlt | enhanced), 0, 80},
    };
    for (const Case& c : cases) {
        const KeyEventResult result = decodeKeyEvent(c.event);
        ASSERT_EQ(result.kind, KeyEventResult::Kind::key) << c.what;
        EXPECT_EQ(result.key.code, c.code) << c.what;
        EXPECT_EQ(result.key.scan, c.scan) << c.what;
        EXPECT_EQ(result.count, 1) << c.what;
    }
}

TEST(KeyEvents, AltWithAPrintableKeyIsEscAndThatKey) {
    for (const auto& [event, byte] : {std::pair{press(0x41, 0x1E, u'a', leftAlt), 'a'},
                                      std::pair{press(0x31, 0x02, u'1', rightAlt), '1'},
                                      std::pair{press(0x41, 0x1E, u'A', leftAlt | shift), 'A'}}) {
        const KeyEventResult result = decodeKeyEvent(event);
        EXPECT_EQ(result.kind, KeyEventResult::Kind::altByte);
        EXPECT_EQ(result.byte, byte);
    }
}

TEST(KeyEvents, ReleasesModifiersAndCharactersBeyondCp437GiveNothing) {
    ConsoleKeyEvent release = press(0x41, 0x1E, u'a');
    release.down = false;
    const ConsoleKeyEvent none[] = {
        release,
        press(0x10, 0x2A, 0, shift),          // Shift
        press(0x11, 0x1D, 0, leftCtrl),       // Ctrl
        press(0x12, 0x38, 0, leftAlt),        // Alt
        press(0xA0, 0x2A, 0, shift),          // left Shift, as some consoles name it
        press(0xA5, 0x38, 0, rightAlt | enhanced),  // right Alt (AltGr) by its own name
        press(0x14, 0x3A, 0),                 // Caps Lock
        press(0x5B, 0x5B, 0, enhanced),       // Windows key
        press(0x03, 0x46, 0, leftCtrl),       // Ctrl+Break, which the handler takes
        press(0x45, 0x12, u'\u20AC', rightAlt | leftCtrl),  // the euro sign
        press(0xE7, 0, u'\xD83D'),            // half of a character beyond the BMP
        press(0xFF, 0, 0),                    // neither character nor scan code
    };
    for (const ConsoleKeyEvent& event : none) {
        EXPECT_EQ(decodeKeyEvent(event).kind, KeyEventResult::Kind::none)
            << "virtual key " << event.virtualKey;
    }
}

TEST(KeyEvents, AKeyHeldRepeatsAndACharacterComposedWithAltComesOnItsRelease) {
    ConsoleKeyEvent held = press(0x42, 0x30, u'b');
    held.repeat = 3;
    const KeyEventResult repeated = decodeKeyEvent(held);
    EXPECT_EQ(repeated.key.code, 'b');
    EXPECT_EQ(repeated.count, 3);

    // Alt+1+3+0 on the keypad: the character comes with Alt's release.
    ConsoleKeyEvent altUp = press(0x12, 0x38, u'\u00E9');
    altUp.down = false;
    const KeyEventResult composed = decodeKeyEvent(altUp);
    ASSERT_EQ(composed.kind, KeyEventResult::Kind::key);
    EXPECT_EQ(composed.key.code, 0x82);
}

}  // namespace
}  // namespace kadlemor
