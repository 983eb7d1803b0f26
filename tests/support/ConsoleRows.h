#pragma once

// Reads the console's own cell model back as text.

#include <string>

#include "console/Console.h"

namespace kadlemor::testing {

// One row of the console's screen, one byte per cell (the code-page-437
// code), trailing blanks dropped.
inline std::string screenRow(const Console& console, int row) {
    std::string text;
    for (int column = 1; column <= console.size().columns; ++column) {
        text += static_cast<char>(console.cell(column, row).character);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace kadlemor::testing
