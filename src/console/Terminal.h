#pragma once

#include <cstdint>

namespace kadlemor {

// One key press as the PC keyboard reports it: a character code, and for keys
// without a character (code 0) the PC scan code.
struct Key {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
};

struct ScreenSize {
    int columns = 80;
    int rows = 25;
};

// Columns and rows count from 1 at the top-left corner.
struct CellPosition {
    int column = 1;
    int row = 1;
};

// What the terminal understands, fixed for the run.
struct TerminalTraits {
    bool utf8 = true;     // glyphs as UTF-8; otherwise ASCII stand-ins
    bool colour = true;   // colour and blink sequences (none under NO_COLOR)
    bool escapes = true;  // any escape sequence at all (none for TERM=dumb)
};

}  // namespace kadlemor
