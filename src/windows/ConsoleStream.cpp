/*
 * Turns the program's UTF-8 output into console steps or into plain UTF-16. ConsoleStream is a
 * state machine: feed() hands each byte to the handler of the current state, and text gathers in
 * pending_ until a step that must come after it, or the end of the feed, sends it on. State,
 * parameters and a half-read character outlive a feed, so a cut may fall anywhere. Utf16Stream
 * shares the decoder but lets escape sequences through as characters.
 */
#include "windows/ConsoleStream.h"

namespace kadlemor {
namespace {

constexpr std::uint8_t escByte = 0x1B, belByte = 0x07, canByte = 0x18, subByte = 0x1A;
constexpr char16_t replacement = u'\uFFFD';

// The terminal's colour order is red, green, blue; the console's is the
// PC's, blue, green, red.
std::uint16_t consoleColour(unsigned ansi) {
    // Bits 0 and 2 change places and green stays: red 1 becomes 4, yellow 3 becomes 6, cyan 6
    // becomes 3.
    return static_cast<std::uint16_t>(((ansi & 1u) << 2) | (ansi & 2u) | ((ansi & 4u) >> 2));
}

std::uint16_t withForeground(std::uint16_t word, std::uint16_t colour) {
    return static_cast<std::uint16_t>((word & ~0x000Fu) | colour);
}

// Takes the colour unshifted, 0 to 15, as withForeground does; the other bits of the word are
// kept.
std::uint16_t withBackground(std::uint16_t word, std::uint16_t colour) {
    return static_cast<std::uint16_t>((word & ~0x00F0u) | (static_cast<unsigned>(colour) << 4u));
}

void appendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out += static_cast<char16_t>(codePoint);
        return;
    }
    // Beyond U+FFFF a surrogate pair is needed. U+1F600 leaves offset 0xF600, whose upper bits
    // 0x3D and lower ten bits 0x200 give D83D DE00.
    const char32_t offset = codePoint - 0x10000;
    out += static_cast<char16_t>(0xD800 + (offset >> 10));
    out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
}

bool isContinuation(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

// The lead byte says how many continuation bytes follow, its bits so far
// and the least code point the character may encode.
bool Utf8Decoder::start(std::uint8_t byte) {
    // C0 and C1 are left out because they could begin nothing but overlong forms, and F5 upwards
    // because they would pass U+10FFFF.
    if (byte >= 0xC2 && byte <= 0xDF) {
        left_ = 1;
        codePoint_ = byte & 0x1Fu;
        minimum_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        left_ = 2;
        codePoint_ = byte & 0x0Fu;
        minimum_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        left_ = 3;
        codePoint_ = byte & 0x07u;
        minimum_ = 0x10000;
    } else {
        return false;
    }
    return true;
}

// Call only while inCharacter() holds, since left_ would wrap below zero. E2 82 AC grows from 0x02
// through 0x82 to 0x20AC. Validity is judged at the last byte, so a malformed but complete
// character such as E0 80 80 yields a single U+FFFD.
std::optional<char32_t> Utf8Decoder::add(std::uint8_t byte) {
    codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
    if (--left_ > 0) {
        return std::nullopt;
    }
    const bool valid =
        codePoint_ >= minimum_ && !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF) && codePoint_ <= 0x10FFFF;
    return valid ? codePoint_ : char32_t{replacement};
}

void Utf16Stream::convert(std::string_view bytes, std::u16string& out) {
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (utf8_.inCharacter()) {
            if (isContinuation(byte)) {
                if (const std::optional<char32_t> character = utf8_.add(byte)) {
                    appendUtf16(out, *character);
                }
                continue;
            }
            // The byte that cut the character is still handled below on its own: E2 41 gives
            // U+FFFD and then 'A'.
            utf8_.drop();
            out += replacement;
        }
        if (byte < 0x80) {
            out += static_cast<char16_t>(byte);
        } else if (!utf8_.start(byte)) {
            out += replacement;
        }
    }
}

// The console is taken to show startAttribute already, so a reset before any colour change sends
// no attribute step.
ConsoleStream::ConsoleStream(std::uint16_t startAttribute) : start_(startAttribute), attribute_(startAttribute) {}

void ConsoleStream::feed(std::string_view bytes, ConsoleActions& to) {
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (state_) {
        case State::ground:
            ground(byte, to);
            break;
        case State::escape:
            escape(byte, to);
            break;
        case State::csi:
            csi(byte, to);
            break;
        case State::string:
            if (byte == escByte) {
                // This ESC may be the first half of the terminator ESC \, which the next byte
                // decides.
                state_ = State::stringEscape;
            } else if (byte == belByte || byte == canByte || byte == subByte) {
                state_ = State::ground;
            }
            break;
        case State::stringEscape:
            if (byte == '\\') {
                state_ = State::ground;
            } else {
                escape(byte, to);  // an ESC inside a string starts the next sequence
            }
            break;
        }
    }
    // No text is held back between feeds; an unfinished character stays in utf8_, not in pending_.
    flushText(to);
}

void ConsoleStream::ground(std::uint8_t byte, ConsoleActions& to) {
    if (utf8_.inCharacter()) {
        if (isContinuation(byte)) {
            // A C1 control (U+0080 to U+009F) is a control here too, not a
            // cell.
            if (const std::optional<char32_t> character = utf8_.add(byte); character && *character > 0x9F) {
                appendUtf16(pending_, *character);
            }
            return;
        }
        // Falls through afterwards, because the byte that broke the character has a meaning of its
        // own. It also means that no character is half-read once an ESC leaves the ground state.
        dropPartialCharacter();
    }
    if (byte >= 0x20 && byte < 0x7F) {
        pending_ += static_cast<char16_t>(byte);
        return;
    }
    if (byte >= 0x80) {
        if (!utf8_.start(byte)) {
            pending_ += replacement;
        }
        return;
    }
    switch (byte) {
    case '\r':
        // Gathered text goes out before each cursor move, or it would land at the new position.
        flushText(to);
        to.carriageReturn();
        break;
    case '\n':
        flushText(to);
        to.lineFeed();
        break;
    case '\b':
        flushText(to);
        to.backspace();
        break;
    case escByte:
        // No flush here: sequences that change nothing then leave the text around them in one
        // piece.
        state_ = State::escape;
        break;
    default:
        break;  // no other control moves anything here
    }
}

void ConsoleStream::dropPartialCharacter() {
    utf8_.drop();
    pending_ += replacement;
}

void ConsoleStream::escape(std::uint8_t byte, ConsoleActions& to) {
    if (byte == '[') {
        state_ = State::csi;
        // Zeroed so that an omitted parameter reads as 0, whatever the sequence before left
        // behind.
        parameters_.fill(0);
        parameterCount_ = 0;
        privateMarker_ = false;
        intermediate_ = false;
        overlong_ = false;
    } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        state_ = State::string;
    } else if (byte == escByte) {
        state_ = State::escape;
    } else if (byte < 0x20) {
        state_ = State::ground;
        // CAN and SUB just cancel the escape; another control is still carried out, so ESC CR
        // returns the carriage.
        if (byte != canByte && byte != subByte) {
            ground(byte, to);
        }
    } else {
        // Any other escape ends with this byte and does nothing here.
        state_ = State::ground;
    }
}

void ConsoleStream::csi(std::uint8_t byte, ConsoleActions& to) {
    if (byte >= '0' && byte <= '9') {
        // The count stays 0 until a digit or separator comes, which tells ESC [ m from a sequence
        // with parameters.
        if (parameterCount_ == 0) {
            parameterCount_ = 1;
        }
        std::uint16_t& value = parameters_[parameterCount_ - 1];
        const unsigned next = value * 10u + (byte - '0');
        // Held at 0xFFFF, since 65567 would otherwise wrap round to 31 and be read as red.
        value = static_cast<std::uint16_t>(next > 0xFFFF ? 0xFFFF : next);
    } else if (byte == ';' || byte == ':') {
        // A leading separator stands after an empty first parameter, so ";5" counts as 0 and 5.
        if (parameterCount_ == 0) {
            parameterCount_ = 1;
        }
        if (parameterCount_ < maxParameters) {
            ++parameterCount_;
        } else {
            // Later digits run into the last slot, which does no harm because finishCsi drops the
            // whole sequence.
            overlong_ = true;
        }
    } else if (byte >= 0x3C && byte <= 0x3F) {
        privateMarker_ = true;
    } else if (byte >= 0x20 && byte <= 0x2F) {
        intermediate_ = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::ground;
        finishCsi(byte, to);
    } else if (byte == escByte) {
        state_ = State::escape;
    } else if (byte == canByte || byte == subByte || byte >= 0x80) {
        state_ = State::ground;
        // The byte ends the sequence and is taken as text, so a character starting here is not
        // lost.
        if (byte >= 0x80) {
            ground(byte, to);
        }
    }
    // Other control bytes and DEL inside a sequence are ignored.
}

void ConsoleStream::finishCsi(std::uint8_t final, ConsoleActions& to) {
    if (intermediate_ || overlong_) {
        return;
    }
    const auto parameter = [&](std::size_t i) -> unsigned { return i < parameterCount_ ? parameters_[i] : 0u; };
    if (privateMarker_) {
        if (final != 'h' && final != 'l') {
            return;
        }
        const bool on = final == 'h';
        // One sequence may carry several modes, taken in order: ESC [ ? 7 ; 25 l turns off
        // autowrap, then the cursor.
        for (std::size_t i = 0; i < parameterCount_; ++i) {
            if (parameters_[i] == 7) {
                flushText(to);
                to.autowrap(on);
            } else if (parameters_[i] == 25) {
                flushText(to);
                to.cursorVisible(on);
            }
        }
        return;
    }
    switch (final) {
    case 'm':
        selectGraphics(to);
        break;
    // Omitted, 0 and 1 all mean the corner, so ESC [ H and ESC [ 1 ; 1 H act alike, while ESC [ 5
    // ; 1 H is consumed without a step.
    case 'H':
    case 'f':
        // Only the corner: the program places its cursor with line ends.
        if (parameter(0) <= 1 && parameter(1) <= 1 && parameterCount_ <= 2) {
            flushText(to);
            to.home();
        }
        break;
    case 'J':
        if (parameter(0) == 2) {
            flushText(to);
            to.clearWindow();
        }
        break;
    case 'K':
        if (parameter(0) == 0) {
            flushText(to);
            to.eraseToLineEnd();
        }
        break;
    default:
        break;
    }
}

// Works the whole list into one word and sends at most one attribute step. From a start word of
// 0x07, "0;97;44" goes 0x07, 0x0F, 0x1F, and only 0x1F is sent.
void ConsoleStream::selectGraphics(ConsoleActions& to) {
    std::uint16_t word = attribute_;
    // ESC [ m has no parameters but means reset: slot 0 holds 0, so one pass over it does that.
    const std::size_t count = parameterCount_ == 0 ? 1 : parameterCount_;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned p = parameters_[i];
        if (p == 0) {
            word = start_;
        } else if (p >= 30 && p <= 37) {
            word = withForeground(word, consoleColour(p - 30));
        } else if (p >= 90 && p <= 97) {
            word = withForeground(word, static_cast<std::uint16_t>(consoleColour(p - 90) | 8u));
        } else if (p >= 40 && p <= 47) {
            word = withBackground(word, consoleColour(p - 40));
        } else if (p >= 100 && p <= 107) {
            word = withBackground(word, static_cast<std::uint16_t>(consoleColour(p - 100) | 8u));
        } else if (p == 39) {
            word = withForeground(word, start_ & 0x000Fu);
        } else if (p == 49) {
            word = withBackground(word, static_cast<std::uint16_t>((start_ & 0x00F0u) >> 4));
        } else if (p == 38 || p == 48) {
            // An indexed or direct colour has no console attribute; its
            // numbers are skipped so that none is read as a colour of its own.
            const unsigned kind = i + 1 < count ? parameters_[i + 1] : 0u;
            // The loop's own increment steps over the 38 or 48 itself, so "38;5;31;44" goes on at
            // 44. A list cut short takes i past count, which just ends the loop.
            i += kind == 5 ? 2 : kind == 2 ? 4 : 1;
        }
    }
    if (word != attribute_) {
        // The gathered text belongs to the old attribute and must go out before the change.
        flushText(to);
        attribute_ = word;
        to.attribute(word);
    }
}

void ConsoleStream::flushText(ConsoleActions& to) {
    if (!pending_.empty()) {
        to.text(pending_);
        pending_.clear();
    }
}

}  // namespace kadlemor
