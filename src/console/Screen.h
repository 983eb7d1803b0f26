#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/Colours.h"
#include "console/Terminal.h"

namespace kadlemor {

struct Cell {
    std::uint8_t character = ' ';
    TextAttribute attribute = startAttribute;
};

// Where the cursor goes after a glyph has been put at `at`. This is the one
// place that decides the wrap: a glyph in the last column sends the cursor to
// column 1 of the next row at once, and on the bottom row the screen scrolls.
struct GlyphStep {
    CellPosition next;
    bool wrapped = false;   // the cursor left the row
    bool scrolled = false;  // the screen moved up one row to make room
};
GlyphStep stepAfterGlyph(CellPosition at, ScreenSize size);

// What a CR, LF or BS did to the screen, so the renderer can say the same to
// the terminal.
enum class ScreenEffect : std::uint8_t {
    none,            // a backspace in column 1
    carriageReturn,  // the cursor is in column 1
    lineFeed,        // the cursor is one row down, or the screen scrolled
    backspace,       // the cursor is one column left
};

// The PC text screen as cells, each with a character and an attribute, and
// the cursor.
//
// It costs what is written, not what the screen could hold. A row stores the
// cells from column 1 up to the last one written, and every cell behind them
// is a blank whose attribute the row keeps in a word. So a huge window costs
// a row table and the cells of its written text, and a resize or a clear
// touches the rows, not every cell.
class Screen {
public:
    Screen(ScreenSize size, CellPosition cursor, TextAttribute attribute);

    ScreenSize size() const { return size_; }
    CellPosition cursor() const { return cursor_; }
    Cell cell(int column, int row) const;

    // Applies a CR, LF or BS of the text. It moves the cursor, and an LF on
    // the bottom row scrolls in a row of blanks in `attribute`. Any other
    // byte is a glyph and goes through putGlyphs.
    ScreenEffect move(std::uint8_t byte, TextAttribute attribute);
    // Whether no glyph but a blank is written from the cursor to the end of
    // its row, so that erasing it loses nothing.
    bool blankFromCursor() const;
    // Returns how many glyphs fit from the cursor to the end of its row.
    std::size_t roomInRow() const { return static_cast<std::size_t>(size_.columns - cursor_.column + 1); }
    // Puts glyphs into the cells from the cursor on: at most roomInRow() of
    // them, and none of them CR, LF or BS. The cursor then moves behind the
    // last glyph as it would after a single one. Returns true when the last
    // glyph was in the last column and the cursor left the row.
    bool putGlyphs(std::string_view bytes, TextAttribute attribute);
    // Takes a new size. The top-left cells that still fit keep their content,
    // and new cells are blanks in `attribute`. The cursor goes to `cursor`
    // where the terminal reported it, else it keeps its place; either way it
    // is held inside the grid.
    void resize(ScreenSize size, std::optional<CellPosition> cursor, TextAttribute attribute);
    // Moves the cursor to `place`, keeping it inside the grid.
    void moveCursor(CellPosition place);
    // Makes every cell a blank in `attribute` and puts the cursor at column 1,
    // row 1.
    void clear(TextAttribute attribute);

private:
    // One row: the cells written, from column 1 on, then blanks. The cells
    // keep their characters and their attribute bytes apart, so that a run
    // of glyphs goes in as one copy and one fill. The blanks up to column
    // `split` are in `near` and those beyond it in `far`, because a wider
    // screen gives its new columns the attribute of that moment, which may
    // differ from the one the row was blanked in.
    struct Row {
        std::vector<std::uint8_t> characters;
        std::vector<std::uint8_t> attributes;  // TextAttribute::byte()
        TextAttribute near = startAttribute;
        TextAttribute far = startAttribute;
        int split = 0;

        std::size_t stored() const { return characters.size(); }
        TextAttribute blankAt(int column) const { return column <= split ? near : far; }
        void blank(TextAttribute attribute);
        // Makes room for `columns` cells, growing in steps, up to the width
        // of the screen.
        void makeRoom(std::size_t columns, int width);
        // Stores the cells up to `columns`, filling them with the blanks
        // they show.
        void store(int columns, int width);
        // Puts glyphs into the row from `column` on, inside the width.
        void write(int column, std::string_view bytes, TextAttribute attribute, int width);
        // Follows a width change from `from` to `to`. New columns are blanks
        // in `attribute`.
        void changeWidth(int from, int to, TextAttribute attribute);
    };

    // Returns where a row (counted from 1) is stored in `rows_`.
    std::size_t storedRow(int row) const;
    void lineFeed(TextAttribute attribute);
    void scrollUp(TextAttribute attribute);

    ScreenSize size_;
    CellPosition cursor_;
    // The rows form a ring, so that a scroll blanks the top row and makes it
    // the bottom one instead of moving every row.
    std::vector<Row> rows_;
    int firstRow_ = 0;  // where row 1 is stored
};

}  // namespace kadlemor
