#include "console/Screen.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace kadlemor {
namespace {

// A size of zero would leave no cells and give std::clamp an upper bound below its lower one,
// which is undefined.
ScreenSize atLeastOneCell(ScreenSize size) {
    return {std::max(size.columns, 1), std::max(size.rows, 1)};
}

// The least room a row takes once written. A line of the dialogue comes in
// pieces (a prompt, then its echo key by key), and from here a few steps of
// growth cover a whole 80-column row.
constexpr std::size_t leastRowRoom = 32;

}  // namespace

// On 80 by 25, a glyph at column 80 of row 10 leads to column 1 of row 11; at column 80 of row 25
// the cursor stays on row 25 and the screen scrolls.
GlyphStep stepAfterGlyph(CellPosition at, ScreenSize size) {
    if (at.column < size.columns) {
        return {{at.column + 1, at.row}, false, false};
    }
    if (at.row < size.rows) {
        return {{1, at.row + 1}, true, false};
    }
    return {{1, size.rows}, true, true};
}

void Screen::Row::blank(TextAttribute attribute) {
    // The capacity is kept for the row's next text.
    characters.clear();
    attributes.clear();
    near = attribute;
    far = attribute;
    split = 0;
}

void Screen::Row::makeRoom(std::size_t columns, int width) {
    if (characters.capacity() < columns) {
        const std::size_t room =
            std::min(std::max({columns, 2 * characters.capacity(), leastRowRoom}), static_cast<std::size_t>(width));
        characters.reserve(room);
        attributes.reserve(room);
    }
}

void Screen::Row::store(int columns, int width) {
    const auto need = static_cast<std::size_t>(columns);
    const std::size_t have = stored();
    if (need <= have) {
        return;
    }
    makeRoom(need, width);
    const auto nearEnd = static_cast<std::size_t>(std::clamp(split, static_cast<int>(have), columns));
    characters.resize(need, ' ');
    attributes.resize(nearEnd, near.byte());
    attributes.resize(need, far.byte());
}

void Screen::Row::write(int column, std::string_view bytes, TextAttribute attribute, int width) {
    const auto start = static_cast<std::size_t>(column - 1);
    const std::size_t end = start + bytes.size();
    if (end > stored()) {
        makeRoom(end, width);
        // Only the columns before the text are filled with blanks. The
        // cells the text takes are made here and written once below.
        store(column - 1, width);
        characters.resize(end);
        attributes.resize(end);
    }
    std::memcpy(characters.data() + start, bytes.data(), bytes.size());
    std::memset(attributes.data() + start, attribute.byte(), bytes.size());
}

void Screen::Row::changeWidth(int from, int to, TextAttribute attribute) {
    if (to < from) {
        if (stored() > static_cast<std::size_t>(to)) {
            characters.resize(static_cast<std::size_t>(to));
            attributes.resize(static_cast<std::size_t>(to));
        }
        split = std::min(split, to);
        return;
    }
    if (to == from || far == attribute) {
        return;
    }
    // The columns up to `from` keep how they show, and the new ones get
    // `attribute`. Where that would need a third kind of blank, the blanks in
    // `near` are stored as cells.
    if (split > static_cast<int>(stored()) && near != far) {
        store(split, from);
    }
    near = far;
    split = from;
    far = attribute;
}

Screen::Screen(ScreenSize size, CellPosition cursor, TextAttribute attribute)
    : size_(atLeastOneCell(size)),
      // A start-up cursor the terminal placed outside the grid is pulled in,
      // so every cell access stays inside it.
      cursor_{std::clamp(cursor.column, 1, size_.columns), std::clamp(cursor.row, 1, size_.rows)},
      rows_(static_cast<std::size_t>(size_.rows), Row{{}, {}, attribute, attribute, 0}) {}

std::size_t Screen::storedRow(int row) const {
    int stored = firstRow_ + row - 1;
    if (stored >= size_.rows) {
        stored -= size_.rows;
    }
    return static_cast<std::size_t>(stored);
}

Cell Screen::cell(int column, int row) const {
    column = std::clamp(column, 1, size_.columns);
    const Row& stored = rows_[storedRow(std::clamp(row, 1, size_.rows))];
    if (static_cast<std::size_t>(column) <= stored.stored()) {
        const auto at = static_cast<std::size_t>(column - 1);
        return Cell{stored.characters[at], TextAttribute(stored.attributes[at])};
    }
    return Cell{' ', stored.blankAt(column)};
}

bool Screen::blankFromCursor() const {
    const Row& row = rows_[storedRow(cursor_.row)];
    for (auto at = static_cast<std::size_t>(cursor_.column - 1); at < row.stored(); ++at) {
        if (row.characters[at] != ' ') {
            return false;
        }
    }
    return true;
}

ScreenEffect Screen::move(std::uint8_t byte, TextAttribute attribute) {
    switch (byte) {
    case 13:
        cursor_.column = 1;
        return ScreenEffect::carriageReturn;
    case 10:
        lineFeed(attribute);
        return ScreenEffect::lineFeed;
    case 8:
        if (cursor_.column == 1) {
            return ScreenEffect::none;
        }
        --cursor_.column;
        return ScreenEffect::backspace;
    default:
        return ScreenEffect::none;
    }
}

bool Screen::putGlyphs(std::string_view bytes, TextAttribute attribute) {
    if (bytes.empty()) {
        return false;
    }
    rows_[storedRow(cursor_.row)].write(cursor_.column, bytes, attribute, size_.columns);
    // Every glyph but the last stays inside the row, so only the last one
    // can wrap.
    cursor_.column += static_cast<int>(bytes.size()) - 1;
    const GlyphStep step = stepAfterGlyph(cursor_, size_);
    if (step.scrolled) {
        scrollUp(attribute);
    }
    cursor_ = step.next;
    return step.wrapped;
}

void Screen::resize(ScreenSize size, std::optional<CellPosition> cursor, TextAttribute attribute) {
    const ScreenSize held = atLeastOneCell(size);
    if (held.rows != size_.rows) {
        // The new row table is made before any row moves, so that a failed
        // allocation leaves the screen as it was.
        std::vector<Row> rows(static_cast<std::size_t>(held.rows), Row{{}, {}, attribute, attribute, 0});
        const int keptRows = std::min(held.rows, size_.rows);
        for (int row = 1; row <= keptRows; ++row) {
            rows[static_cast<std::size_t>(row - 1)] = std::move(rows_[storedRow(row)]);
        }
        rows_.swap(rows);
        firstRow_ = 0;
    }
    if (held.columns != size_.columns) {
        for (Row& row : rows_) {
            row.changeWidth(size_.columns, held.columns, attribute);
        }
    }
    size_ = held;
    moveCursor(cursor.value_or(cursor_));
}

void Screen::moveCursor(CellPosition place) {
    cursor_ = {std::clamp(place.column, 1, size_.columns), std::clamp(place.row, 1, size_.rows)};
}

void Screen::clear(TextAttribute attribute) {
    for (Row& row : rows_) {
        row.blank(attribute);
    }
    cursor_ = {1, 1};
}

void Screen::lineFeed(TextAttribute attribute) {
    if (cursor_.row < size_.rows) {
        ++cursor_.row;
    } else {
        scrollUp(attribute);
    }
}

void Screen::scrollUp(TextAttribute attribute) {
    // The top row is blanked and becomes the bottom one.
    rows_[storedRow(1)].blank(attribute);
    firstRow_ = firstRow_ + 1 == size_.rows ? 0 : firstRow_ + 1;
}

}  // namespace kadlemor
