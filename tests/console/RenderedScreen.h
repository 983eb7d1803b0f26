#pragma once

// A small terminal for the tests: it plays back the bytes the console sent,
// as a terminal with autowrap off would, so the result can be held against
// the console's own cell model. It knows only the sequences the console may
// send; anything else fails the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/Console.h"
#include "console/Cp437.h"
#include "support/Sgr.h"

namespace kadlemor::testing {

struct RenderedCell {
    char32_t glyph = U' ';
    int foreground = 7;  // PC colour number, from the SGR code
    bool blink = false;
    bool blackBackground = false;  // SGR 40; otherwise the terminal's own
};

class RenderedScreen {
public:
    RenderedScreen(ScreenSize size, CellPosition cursor)
        : size_(size), cursor_(cursor), cells_(static_cast<std::size_t>(size.columns * size.rows)) {}

    void play(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                i = escape(bytes, i);
            } else if (b == '\r') {
                cursor_.column = 1;
                ++i;
            } else if (b == '\n') {
                if (cursor_.row == size_.rows) {
                    scroll();
                } else {
                    ++cursor_.row;
                }
                ++i;
            } else if (b == '\b') {
                if (cursor_.column > 1) {
                    --cursor_.column;
                }
                ++i;
            } else {
                i = glyph(bytes, i);
            }
        }
    }

    const RenderedCell& at(int column, int row) const {
        return cells_[static_cast<std::size_t>((row - 1) * size_.columns + column - 1)];
    }
    CellPosition cursor() const { return cursor_; }

private:
    std::size_t glyph(std::string_view bytes, std::size_t i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char32_t cp = b;
        std::size_t length = 1;
        if (b >= 0xF0) {
            ADD_FAILURE() << "four-byte UTF-8 in the output";
        } else if (b >= 0xE0) {
            length = 3;
            cp = b & 0x0Fu;
        } else if (b >= 0xC0) {
            length = 2;
            cp = b & 0x1Fu;
        } else if (b >= 0x80 || b < 0x20) {
            ADD_FAILURE() << "stray byte " << int{b} << " in the output";
        }
        for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3Fu);
        }
        // Autowrap is off: a glyph in the last column leaves the cursor there.
        cells_[static_cast<std::size_t>((cursor_.row - 1) * size_.columns + cursor_.column - 1)] =
            inForce(cp);
        if (cursor_.column < size_.columns) {
            ++cursor_.column;
        }
        return i + length;
    }

    std::size_t escape(std::string_view bytes, std::size_t i) {
        std::size_t end = i + 2;
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            ADD_FAILURE() << "ESC without CSI";
            return i + 1;
        }
        while (end < bytes.size() && (bytes[end] == ';' || (bytes[end] >= '0' && bytes[end] <= '9'))) {
            ++end;
        }
        if (end == bytes.size()) {
            ADD_FAILURE() << "unfinished CSI";
            return end;
        }
        const std::string params(bytes.substr(i + 2, end - i - 2));
        switch (bytes[end]) {
        case 'm': sgr(params); break;
        case 'H':
            EXPECT_EQ(params, "");
            cursor_ = {1, 1};
            break;
        case 'K':
            EXPECT_EQ(params, "");
            for (int column = cursor_.column; column <= size_.columns; ++column) {
                cells_[static_cast<std::size_t>((cursor_.row - 1) * size_.columns + column - 1)] = inForce(U' ');
            }
            break;
        case 'J':
            EXPECT_EQ(params, "2");
            for (RenderedCell& c : cells_) {
                c = inForce(U' ');
            }
            break;
        default: ADD_FAILURE() << "unexpected CSI final " << bytes[end];
        }
        return end + 1;
    }

    void sgr(const std::string& params) {
        // The console sends no empty parameter, and resets with 0 only.
        EXPECT_FALSE(params.empty() || params.front() == ';' || params.back() == ';' ||
                     params.find(";;") != std::string::npos)
            << "empty SGR parameter in " << params;
        for (int n : sgrParameters(params)) {
            // Black is the one background the console may send.
            if (n == 40) {
                blackBackground_ = true;
                continue;
            }
            if (n == 0) {
                blackBackground_ = false;
            }
            const SgrEffect effect = applySgr(n, attributes_);
            if (effect == SgrEffect::unknown || effect == SgrEffect::defaultForeground) {
                ADD_FAILURE() << "unexpected SGR " << n;
            }
        }
    }

    // A cell in the colour in force; the terminal's own is the PC's light grey.
    RenderedCell inForce(char32_t glyph) const {
        return RenderedCell{glyph, attributes_.foreground < 0 ? 7 : attributes_.foreground, attributes_.blink,
                            blackBackground_};
    }

    // The new row is filled with the background in force.
    void scroll() {
        cells_.erase(cells_.begin(), cells_.begin() + size_.columns);
        cells_.resize(static_cast<std::size_t>(size_.columns * size_.rows), inForce(U' '));
    }

    ScreenSize size_;
    CellPosition cursor_;
    std::vector<RenderedCell> cells_;
    SgrAttributes attributes_;
    bool blackBackground_ = false;
};

// The terminal shows what the console's cell model holds: every glyph and,
// where a glyph stands, its colour; and the cursor in the same place. With
// `blackBackground` every cell, blanks too, shows black behind it (the output
// is to have cleared or scrolled in the whole screen); without it none does.
inline void expectTerminalShowsModel(const Console& console, std::string_view output,
                                     CellPosition start, bool blackBackground = false) {
    RenderedScreen screen(console.size(), start);
    screen.play(output);
    EXPECT_EQ(screen.cursor().column, console.cursor().column);
    EXPECT_EQ(screen.cursor().row, console.cursor().row);
    for (int row = 1; row <= console.size().rows; ++row) {
        for (int column = 1; column <= console.size().columns; ++column) {
            const Cell& cell = console.cell(column, row);
            const RenderedCell& shown = screen.at(column, row);
            ASSERT_EQ(shown.glyph, cp437::toUnicode(cell.character)) << column << "," << row;
            ASSERT_EQ(shown.blackBackground, blackBackground) << column << "," << row;
            if (cell.character != ' ') {
                ASSERT_EQ(shown.foreground, cell.attribute.foreground()) << column << "," << row;
                ASSERT_EQ(shown.blink, cell.attribute.blinks()) << column << "," << row;
            }
        }
    }
}

}  // namespace kadlemor::testing
