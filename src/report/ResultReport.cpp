/*
 * Turns a total into lines of text and sends them to whatever channel it is given. The rows come
 * from one table of document texts; a different set of line characters and two replaced cells make
 * the screen's form. The document and the final screen are both put together from the same result
 * box, rating table and credit line, so a change to one of these shows in both.
 */
#include "report/ResultReport.h"

#include <cstdlib>

#include "console/Colours.h"
#include "console/Console.h"
#include "console/Cp437.h"
#include "console/WriteLine.h"
#include "report/Banner.h"

namespace kadlemor {

namespace {

// A cell's width includes its leading blank. The cells' 13 + 38 + 24 columns, two separators and
// two borders make up the 79 of a line.
constexpr std::size_t rangeWidth = 13;
constexpr std::size_t verdictWidth = 38;
constexpr std::size_t exampleWidth = 24;
constexpr std::size_t totalWidth = 5;
constexpr std::string_view tableTitle = "HODNOTICI TABULKA POUZITELNOSTI";

// The characters in which the two forms of the table differ.
struct TableForm {
    // Blanks before the title. Its 31 characters leave 22 blanks after it in the document (indent
    // 24) and 23 on the screen (indent 23).
    std::size_t titleIndent;
    char ruleJunction;    // in the rule under the title
    char cellSeparator;   // between the cells of the header and the rows
    char crossJunction;   // in the rule under the header
    char bottomJunction;  // in the bottom border
};

constexpr TableForm documentForm{24, box::topTee, box::vertical, box::cross, box::bottomTee};
constexpr TableForm screenForm{23, box::singleTopTee, box::singleVertical, box::singleCross, box::singleBottomTee};

const TableForm& formOf(ReportVariant variant) {
    return variant == ReportVariant::screen ? screenForm : documentForm;
}

// Every line of the table and of the result box is 79 columns wide.
using ReportLine = FixedText<79>;

// A cell is one blank, the text, then blanks up to its width.
void appendCell(ReportLine& line, std::string_view text, std::size_t width) {
    line += ' ';
    line += text;
    // Tested before subtracting, because the sizes are unsigned and the count would wrap for a
    // text that overfills its cell. "> 350" in 13 columns gets 7 blanks after it.
    if (text.size() + 1 < width) {
        line.append(width - 1 - text.size(), ' ');
    }
}

// Every text of the table fits its cell, so no line of it is ever longer
// than its 79 columns.
constexpr bool fitsItsCell(const RatingRow& row) {
    return row.valueRange.size() + 1 <= rangeWidth && row.verdict.size() + 1 <= verdictWidth &&
           row.example.size() + 1 <= exampleWidth;
}
// Covers the header and the two screen texts as well, so a text that is too long stops the build.
// The longest verdict has 37 characters and with its blank just fills the 38 columns.
static_assert([] {
    for (const RatingRow& row : ratingRows) {
        if (!fitsItsCell(row)) {
            return false;
        }
    }
    return fitsItsCell({"HODNOTA", "VERDIKT", "PRIKLAD"}) && screenVerdictOfFirstRow.size() + 1 <= verdictWidth &&
           screenExampleOfFifthRow.size() + 1 <= exampleWidth;
}());

// Uses the same widths as writeRow, so the junctions line up with the separators, at columns 14
// and 53 counted from 0.
void writeRule(OutputChannel& channel, char left, char junction, char right) {
    ReportLine line;
    line += left;
    line.append(rangeWidth, box::horizontal);
    line += junction;
    line.append(verdictWidth, box::horizontal);
    line += junction;
    line.append(exampleWidth, box::horizontal);
    line += right;
    writeLine(channel, line.view());
}

void writeRow(OutputChannel& channel, const RatingRow& row, char separator) {
    ReportLine line;
    line += box::vertical;
    appendCell(line, row.valueRange, rangeWidth);
    line += separator;
    appendCell(line, row.verdict, verdictWidth);
    line += separator;
    appendCell(line, row.example, exampleWidth);
    line += box::vertical;
    writeLine(channel, line.view());
}

}  // namespace

RatingRow ratingRow(std::size_t index, ReportVariant variant) {
    // A copy, so the screen's texts never get into the shared table. An index past the last row
    // makes at() throw.
    RatingRow row = ratingRows.at(index);
    if (variant == ReportVariant::screen) {
        if (index == 0) {
            row.verdict = screenVerdictOfFirstRow;
        } else if (index == 4) {
            row.example = screenExampleOfFifthRow;
        }
    }
    return row;
}

std::string ResultReport::formatTotal() const {
    // Through int: the magnitude of -32768 does not fit the 16-bit type.
    int value = total_;
    unsigned magnitude = static_cast<unsigned>(std::abs(value));
    std::string digits;
    // Runs at least once, so that a total of 0 still gives a digit. The lowest digit comes first,
    // so each further one goes in front.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10U));
        magnitude /= 10U;
    } while (magnitude != 0U);
    if (value < 0) {
        digits.insert(digits.begin(), '-');
    }
    // The sign counts towards the width: -42 gets two blanks in front, while -32768 already has
    // six characters and gets none.
    if (digits.size() < totalWidth) {
        digits.insert(0, totalWidth - digits.size(), ' ');
    }
    return digits;
}

void ResultReport::writeResultBox(OutputChannel& channel) const {
    writeLine(channel, banner[0]);
    // A total of six columns makes the line one longer than the frame.
    FixedText<80> line;
    // The two texts take 41 and 31 columns; with five for the total and two borders that makes 79.
    line += box::vertical;
    line += " Celkova pouzitelnost vaseho systemu je: ";
    line += formatTotal();
    line += " jednotek pouzitelnosti.       ";
    line += box::vertical;
    writeLine(channel, line.view());
    writeLine(channel, banner[2]);
}

void ResultReport::writeRatingTable(OutputChannel& channel, ReportVariant variant) const {
    const TableForm& form = formOf(variant);
    writeLine(channel, banner[0]);

    // The columns between the borders: 75 for the cells and 2 for the separators, 77 in all.
    const std::size_t inner = rangeWidth + verdictWidth + exampleWidth + 2;
    ReportLine title;
    title += box::vertical;
    title.append(form.titleIndent, ' ');
    title += tableTitle;
    title.append(inner - form.titleIndent - tableTitle.size(), ' ');
    title += box::vertical;
    writeLine(channel, title.view());

    writeRule(channel, box::leftTee, form.ruleJunction, box::rightTee);
    writeRow(channel, {"HODNOTA", "VERDIKT", "PRIKLAD"}, form.cellSeparator);
    writeRule(channel, box::leftTee, form.crossJunction, box::rightTee);
    // The variant chooses the texts here, as it chose the line characters through formOf above.
    for (std::size_t i = 0; i < ratingRows.size(); ++i) {
        writeRow(channel, ratingRow(i, variant), form.cellSeparator);
    }
    writeRule(channel, box::bottomLeft, form.bottomJunction, box::bottomRight);
}

void ResultReport::writeCreditLine(OutputChannel& channel) const {
    writeLine(channel, creditLine);
}

void ResultReport::writeDocument(OutputChannel& channel) const {
    for (std::string_view line : banner) {
        writeLine(channel, line);
    }
    channel.endLine();
    writeLine(channel, resultHeading);
    channel.endLine();
    writeResultBox(channel);
    channel.endLine();
    writeRatingTable(channel, ReportVariant::document);
    writeCreditLine(channel);
}

void ResultReport::showFinalScreen(Console& console) const {
    console.setColour(lightGreen);
    console.endLine();
    writeResultBox(console);
    console.setColour(white);
    console.endLine();
    writeRatingTable(console, ReportVariant::screen);
    writeCreditLine(console);
    console.endLine();
    console.setColour(blinkingLightRed);
    writeLine(console, closingPrompt);
    // Set back before the wait, so that the prompt's colour does not carry over to later output.
    console.setColour(white);
    console.waitForKey();
}

}  // namespace kadlemor
