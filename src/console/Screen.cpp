#include "console/Screen.h"

#include <algorithm>
#include <cstddef>

namespace kadlemor {
namespace {

ScreenSize atLeastOneCell(ScreenSize size) {
    return {std::max(size.columns, 1), std::max(size.rows, 1)};
}

}  // namespace

GlyphStep stepAfterGlyph(CellPosition at, ScreenSize size) {
    if (at.column < size.columns) {
        return {{at.column + 1, at.row}, false, false};
    }
    if (at.row < size.rows) {
        return {{1, at.row + 1}, true, false};
    }
    return {{1, size.rows}, true, true};
}

Screen::Screen(ScreenSize size, CellPosition cursor, TextAttribute attribute)
    : size_(atLeastOneCell(size)),
      // A start-up cursor the terminal placed outside the grid is pulled in,
      // so every cell access stays inside it.
      cursor_{std::clamp(cursor.column, 1, size_.columns), std::clamp(cursor.row, 1, size_.rows)},
      cells_(static_cast<std::size_t>(size_.columns) * static_cast<std::size_t>(size_.rows),
             Cell{' ', attribute}) {}

std::size_t Screen::rowStart(int row) const {
    int stored = firstRow_ + row - 1;
    if (stored >= size_.rows) {
        stored -= size_.rows;
    }
    return static_cast<std::size_t>(stored) * static_cast<std::size_t>(size_.columns);
}

const Cell& Screen::cell(int column, int row) const {
    column = std::clamp(column, 1, size_.columns);
    row = std::clamp(row, 1, size_.rows);
    return cells_[rowStart(row) + static_cast<std::size_t>(column - 1)];
}

Cell& Screen::at(CellPosition position) {
    return cells_[rowStart(position.row) + static_cast<std::size_t>(position.column - 1)];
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
    Cell* cell = &at(cursor_);
    for (char c : bytes) {
        *cell++ = Cell{static_cast<std::uint8_t>(c), attribute};
    }
    // Every glyph but the last stays inside the row; the last one decides.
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
    // Built whole before anything changes: a failed allocation leaves the
    // screen as it was.
    std::vector<Cell> cells(static_cast<std::size_t>(held.columns) * static_cast<std::size_t>(held.rows),
                            Cell{' ', attribute});
    const auto keptColumns = static_cast<std::size_t>(std::min(held.columns, size_.columns));
    const int keptRows = std::min(held.rows, size_.rows);
    for (int row = 1; row <= keptRows; ++row) {
        const auto from = cells_.begin() + static_cast<std::ptrdiff_t>(rowStart(row));
        std::copy(from, from + static_cast<std::ptrdiff_t>(keptColumns),
                  cells.begin() + static_cast<std::ptrdiff_t>(row - 1) * held.columns);
    }
    cells_.swap(cells);
    size_ = held;
    firstRow_ = 0;
    moveCursor(cursor.value_or(cursor_));
}

void Screen::moveCursor(CellPosition place) {
    cursor_ = {std::clamp(place.column, 1, size_.columns), std::clamp(place.row, 1, size_.rows)};
}

void Screen::clear(TextAttribute attribute) {
    std::fill(cells_.begin(), cells_.end(), Cell{' ', attribute});
    firstRow_ = 0;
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
    // The top row, blanked, becomes the bottom one.
    const auto columns = static_cast<std::size_t>(size_.columns);
    if (blankRow_.size() != columns || blankRow_.front().attribute != attribute) {
        blankRow_.assign(columns, Cell{' ', attribute});
    }
    std::copy(blankRow_.begin(), blankRow_.end(), cells_.begin() + static_cast<std::ptrdiff_t>(rowStart(1)));
    firstRow_ = firstRow_ + 1 == size_.rows ? 0 : firstRow_ + 1;
}

}  // namespace kadlemor
