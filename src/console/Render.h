#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/Colours.h"
#include "console/Cp437.h"
#include "console/Terminal.h"

namespace kadlemor {

// Turns the screen's changes into terminal bytes. It remembers the attribute
// last sent, so colour goes out only when the next cell written differs.
class Renderer {
public:
    explicit Renderer(TerminalTraits traits);

    // Appends the glyphs of the bytes up to the first CR, LF or BS among
    // them, or all of them, in the attribute last selected; gives how many
    // bytes it took.
    std::size_t glyphsUpToMove(std::string& out, std::string_view bytes) const {
        // Every glyph is stored in four bytes and copied whole; only its own
        // length counts, so the copy may run one byte past the end, which
        // the resize leaves room for.
        const std::size_t start = out.size();
        out.resize(start + bytes.size() * maxGlyphBytes + 1);
        const cp437::EncodedGlyph* const table = glyphs_->data();
        const char* const from = bytes.data();
        const std::size_t count = bytes.size();
        char* to = out.data() + start;
        std::size_t taken = 0;
        for (; taken < count; ++taken) {
            const auto byte = static_cast<std::uint8_t>(from[taken]);
            if (byte <= 13 && (byte == 13 || byte == 10 || byte == 8)) {
                break;
            }
            std::memcpy(to, table[byte].bytes.data(), 4);
            to += table[byte].length();
        }
        out.resize(static_cast<std::size_t>(to - out.data()));
        return taken;
    }
    // After a glyph in the last column the console moves to the next row
    // itself, since the terminal's autowrap is off.
    void wrap(std::string& out) const { out += "\r\n"; }
    void carriageReturn(std::string& out) const { out += '\r'; }
    // A line feed may scroll in a row in the current background, so on a
    // black background that must be in force first.
    void lineFeed(std::string& out, TextAttribute attribute) {
        if (blackBackground_) {
            putBlackInForce(out, attribute);
        }
        out += '\n';
    }
    void backspace(std::string& out) const { out += '\b'; }
    // Whether line ends erase the rest of their row: only on the PC's black
    // background, where the row must show black across.
    bool erasesRows() const { return blackBackground_; }
    // Before a line end on the black background: the rest of the row takes
    // the current background.
    void eraseRestOfRow(std::string& out, TextAttribute attribute) {
        if (blackBackground_) {
            putBlackInForce(out, attribute);
            out += "\x1b[K";
        }
    }
    // Blanks the whole screen in `attribute` and puts the cursor home. On a
    // terminal without escapes it sends only a line end (see
    // Console::clearScreen).
    void clear(std::string& out, TextAttribute attribute);

    // Appends the SGR sequence that takes the terminal from the attribute
    // last sent to `attribute`. Nothing goes out when they show alike, or
    // without colour.
    void select(std::string& out, TextAttribute attribute) {
        if (colour_ && attribute.withoutBackground() != lastSent_) {
            change(out, attribute.withoutBackground());
        }
    }
    // Called when the terminal has lost the colour last sent, because it was
    // lent to the shell. The attribute goes out again in full, at once.
    // Nothing goes out when no colour was sent yet.
    void resend(std::string& out, TextAttribute attribute);

    bool escapes() const { return escapes_; }
    // The run shows the PC's black background instead of the terminal's
    // own, sent with every reset. Nothing changes without colour.
    void useBlackBackground() { blackBackground_ = colour_; }

private:
    static constexpr std::size_t maxGlyphBytes = 3;

    // `shown` has no background, because the terminal keeps its own, or the
    // black one sent with every reset.
    void change(std::string& out, TextAttribute shown);
    // The black background is sent with the first colour; what may fill
    // cells before that (a scroll, an erase) sends it first.
    void putBlackInForce(std::string& out, TextAttribute attribute) {
        if (!lastSent_) {
            change(out, attribute.withoutBackground());
        }
    }

    bool colour_;
    bool escapes_;
    bool blackBackground_ = false;
    // This is empty while no colour has been sent yet.
    std::optional<TextAttribute> lastSent_;
    const cp437::GlyphTable* glyphs_;
};

}  // namespace kadlemor
