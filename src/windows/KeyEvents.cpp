#include "windows/KeyEvents.h"

#include "console/Cp437.h"

namespace kadlemor {
namespace {

// The console's virtual keys and control key flags that matter here.
constexpr std::uint16_t vkCancel = 0x03, vkShift = 0x10, vkControl = 0x11, vkMenu = 0x12,
                        vkPause = 0x13, vkCapital = 0x14, vkEscape = 0x1B, vkLeftWin = 0x5B,
                        vkRightWin = 0x5C, vkNumLock = 0x90, vkScroll = 0x91, vkLeftShift = 0xA0,
                        vkRightMenu = 0xA5;
constexpr std::uint32_t rightAlt = 0x0001, leftAlt = 0x0002, rightCtrl = 0x0004, leftCtrl = 0x0008;

// The scan codes of F11 and F12 on the keyboard, and what the PC's BIOS
// gives for them.
constexpr std::uint16_t f11Key = 0x57, f12Key = 0x58;
constexpr std::uint8_t f11 = 133, f12 = 134;

bool modifierAlone(std::uint16_t virtualKey) {
    switch (virtualKey) {
    case vkShift:
    case vkControl:
    case vkMenu:
    case vkCapital:
    case vkLeftWin:
    case vkRightWin:
    case vkNumLock:
    case vkScroll:
    // Ctrl-Break and Pause reach the program through the break handler, or
    // do nothing.
    case vkCancel:
    case vkPause:
        return true;
    default:
        return virtualKey >= vkLeftShift && virtualKey <= vkRightMenu;
    }
}

KeyEventResult keyResult(Key key, std::uint16_t count) {
    KeyEventResult result;
    result.kind = KeyEventResult::Kind::key;
    result.key = key;
    result.count = count;
    return result;
}

}  // namespace

KeyEventResult decodeKeyEvent(const ConsoleKeyEvent& event) {
    const std::uint16_t count = event.repeat == 0 ? 1 : event.repeat;
    const char16_t character = event.character;
    if (!event.down) {
        // The character composed with Alt and the keypad's digits.
        if (event.virtualKey == vkMenu && character != 0) {
            const int code = cp437::fromUnicode(character);
            if (code > 0) {
                return keyResult({static_cast<std::uint8_t>(code), 0}, 1);
            }
        }
        return {};
    }
    if (event.virtualKey == vkEscape) {
        return keyResult({27, 0}, count);
    }
    if (modifierAlone(event.virtualKey)) {
        return {};
    }
    const bool alt = (event.controlKeys & (leftAlt | rightAlt)) != 0;
    const bool ctrl = (event.controlKeys & (leftCtrl | rightCtrl)) != 0;
    if (character != 0 && !(alt && !ctrl)) {
        if (character == 0x7F) {
            return keyResult({8, 0}, count);
        }
        if (character >= 0xD800 && character <= 0xDFFF) {
            return {};  // half of a character beyond code page 437's reach
        }
        const int code = character < 0x80 ? static_cast<int>(character) : cp437::fromUnicode(character);
        if (code < 0) {
            return {};
        }
        return keyResult({static_cast<std::uint8_t>(code), 0}, count);
    }
    if (alt && !ctrl && character >= 0x20 && character < 0x7F) {
        KeyEventResult result;
        result.kind = KeyEventResult::Kind::altByte;
        result.byte = static_cast<std::uint8_t>(character);
        result.count = count;
        return result;
    }
    const std::uint16_t scanCode = event.scanCode;
    if (scanCode == f11Key) {
        return keyResult({0, f11}, count);
    }
    if (scanCode == f12Key) {
        return keyResult({0, f12}, count);
    }
    if (scanCode == 0 || scanCode > 0xFF) {
        return {};
    }
    return keyResult({0, static_cast<std::uint8_t>(scanCode)}, count);
}

}  // namespace kadlemor
