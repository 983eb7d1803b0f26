// Every byte the console sends to the terminal comes from here:
//
//   glyph bytes        a code-page-437 byte as UTF-8, or its ASCII stand-in;
//                      bytes below 32 as their code-page-437 pictures (a raw
//                      control byte would move the terminal's cursor away
//                      from the console's), or '?' outside UTF-8
//   "\r\n"             after a glyph in the last column: the terminal's
//                      autowrap is off, so the console moves to the next row
//                      itself (the terminal scrolls on the bottom row)
//   "\r"  "\n"  "\b"   CR, LF and BS of the text (no BS in column 1)
//   ESC [ 0 ; f m      the first colour sent: reset, then foreground f
//   ESC [ 0 ; f ; 5 m  the same, blinking
//   ESC [ f m          later colours: only the parts that changed, the
//   ESC [ 5 m          foreground f (30-37 for colours 0-7, 90-97 for 8-15,
//   ESC [ 25 m         in the terminal's colour order), blink on (5) or off
//                      (25), joined with ';' when both changed
//   ESC [ H ESC [ 2 J  clear: cursor home, erase the screen
//
// The background is never sent: the terminal's own default stays for the run.

#include "console/Render.h"

#include <array>

#include "console/Cp437.h"

namespace kadlemor {
namespace {

constexpr std::uint8_t foregroundBits = 0x0F;
constexpr std::uint8_t blinkBit = 0x80;

// The pictures the PC shows for the bytes 0-31.
constexpr std::array<const char*, 32> controlPictures = {
    " ", "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
    "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
    "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
    "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",
};

// The PC palette counts blue, green, red in bits 0-2, the terminal's red,
// green, blue: light red (12) is 91, light blue (9) is 94.
std::string foregroundCode(std::uint8_t attribute) {
    const unsigned pc = attribute & foregroundBits;
    const unsigned ansi = ((pc & 1u) << 2) | (pc & 2u) | ((pc & 4u) >> 2);
    return std::to_string((pc & 8u) != 0 ? 90 + ansi : 30 + ansi);
}

}  // namespace

void Renderer::glyph(std::string& out, std::uint8_t byte, std::uint8_t attribute, bool wrapped) {
    select(out, attribute);
    if (byte >= 32) {
        cp437::appendGlyph(out, byte, utf8_);
    } else if (utf8_) {
        out += controlPictures[byte];
    } else {
        out += byte == 0 ? ' ' : '?';
    }
    if (wrapped) {
        out += "\r\n";
    }
}

void Renderer::carriageReturn(std::string& out) const { out += '\r'; }

void Renderer::lineFeed(std::string& out) const { out += '\n'; }

void Renderer::backspace(std::string& out) const { out += '\b'; }

void Renderer::clear(std::string& out, std::uint8_t attribute) {
    select(out, attribute);
    out += "\x1b[H\x1b[2J";
}

void Renderer::select(std::string& out, std::uint8_t attribute) {
    const auto shown = static_cast<std::uint8_t>(attribute & (foregroundBits | blinkBit));
    const bool blink = (shown & blinkBit) != 0;
    if (!lastSent_) {
        out += "\x1b[0;";
        out += foregroundCode(shown);
        if (blink) {
            out += ";5";
        }
        out += 'm';
        lastSent_ = shown;
        return;
    }
    if (*lastSent_ == shown) {
        return;
    }
    std::string parts;
    if ((*lastSent_ & foregroundBits) != (shown & foregroundBits)) {
        parts += foregroundCode(shown);
    }
    if ((*lastSent_ & blinkBit) != (shown & blinkBit)) {
        if (!parts.empty()) {
            parts += ';';
        }
        parts += blink ? "5" : "25";
    }
    out += "\x1b[";
    out += parts;
    out += 'm';
    lastSent_ = shown;
}

}  // namespace kadlemor
