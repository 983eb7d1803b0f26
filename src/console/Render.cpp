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
//   ESC [ 0 ; 40 ; f m      on the PC's black screen (below): reset, black
//   ESC [ 0 ; 40 ; f ; 5 m  background, foreground f, blinking or not
//   ESC [ f m          later colours: only the parts that changed, the
//   ESC [ 5 m          foreground f (30-37 for colours 0-7, 90-97 for 8-15,
//   ESC [ 25 m         in the terminal's colour order), blink on (5) or off
//                      (25), joined with ';' when both changed
//   ESC [ H ESC [ 2 J  clear: cursor home, erase the screen
//   ESC [ K            on the black screen, before a line end: the rest of
//                      the row in the current (black) background
//
// The background is the terminal's own default for the run only where the
// terminal said it is dark; elsewhere the PC's light colours could vanish on
// it. There black (40) goes with every reset, so it is in force from the
// first colour on (also before the first line feed, which may scroll), the
// clear and every scrolled-in row fill with it, and the end's reset gives the
// terminal its own colours back. Later colours never reset, so they keep it.
// Without colour (NO_COLOR) no SGR goes out, and without escapes (TERM=dumb)
// no ESC goes out at all and the clear is "\r\n".

#include "console/Render.h"


namespace kadlemor {
namespace {

// The PC palette has blue, green and red in bits 0-2, while the terminal's
// order is red, green, blue, so the bits are swapped: light red (12) is 91
// and light blue (9) is 94.
void appendForeground(std::string& out, TextAttribute attribute) {
    const unsigned pc = attribute.foreground();
    const unsigned ansi = ((pc & 1u) << 2) | (pc & 2u) | ((pc & 4u) >> 2);
    out += (pc & 8u) != 0 ? '9' : '3';
    out += static_cast<char>('0' + ansi);
}

}  // namespace

Renderer::Renderer(TerminalTraits traits)
    : colour_(traits.colour && traits.escapes), escapes_(traits.escapes), glyphs_(&cp437::glyphTable(traits.utf8)) {}

void Renderer::clear(std::string& out, TextAttribute attribute) {
    if (!escapes_) {
        out += "\r\n";
        return;
    }
    select(out, attribute);
    out += "\x1b[H\x1b[2J";
}

void Renderer::resend(std::string& out, TextAttribute attribute) {
    if (!colour_ || !lastSent_) {
        return;
    }
    lastSent_.reset();
    change(out, attribute.withoutBackground());
}

void Renderer::change(std::string& out, TextAttribute shown) {
    out += "\x1b[";
    if (!lastSent_) {
        out += blackBackground_ ? "0;40;" : "0;";
        appendForeground(out, shown);
        if (shown.blinks()) {
            out += ";5";
        }
    } else {
        const bool foregroundChanged = lastSent_->foreground() != shown.foreground();
        if (foregroundChanged) {
            appendForeground(out, shown);
        }
        if (lastSent_->blinks() != shown.blinks()) {
            if (foregroundChanged) {
                out += ';';
            }
            out += shown.blinks() ? "5" : "25";
        }
    }
    out += 'm';
    lastSent_ = shown;
}

}  // namespace kadlemor
