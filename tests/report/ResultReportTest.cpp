/*
 * Compares what ResultReport produces for a 16-bit total with text built by the test support. Line
 * output goes into a RecordingChannel and is checked line by line. The final screen is drawn on a
 * Console over a MemoryTerminal, and its cells, colours and cursor are read back afterwards. Keys
 * must be queued before the final screen is shown, because it waits for one.
 */
#include "report/ResultReport.h"

#include <gtest/gtest.h>

#include "console/Console.h"
#include "report/ReportTestSupport.h"
#include "support/MemoryTerminal.h"

namespace kadlemor {
namespace {

using testing::documentLine;
using testing::documentTable;
using testing::RecordingChannel;
using testing::screenTable;

struct TotalCase {
    std::int16_t total;
    std::string_view field;
};

TEST(ResultReport, TotalFieldAndBoxLine) {
    // The field is right-aligned in at least five columns and grows rather than cutting digits: 7
    // gets four blanks, -9999 fits exactly, -10000 takes six.
    const TotalCase cases[] = {
        {0, "    0"},       {32767, "32767"},   {-1, "   -1"},      {-9999, "-9999"},
        {-10000, "-10000"}, {-32768, "-32768"}, {7, "    7"},       {1300, " 1300"},
    };
    for (const TotalCase& c : cases) {
        SCOPED_TRACE(c.total);
        ResultReport report(c.total);
        EXPECT_EQ(report.formatTotal(), c.field);

        RecordingChannel channel;
        report.writeResultBox(channel);
        ASSERT_EQ(channel.lines().size(), 3U);
        EXPECT_EQ(channel.lines()[0], documentLine(6));
        EXPECT_EQ(channel.lines()[1], testing::totalLine(c.field));
        // A sixth character pushes the right border out by one, from 79 columns to 80.
        EXPECT_EQ(channel.lines()[1].size(), c.field.size() == 5 ? 79U : 80U);
        EXPECT_EQ(channel.lines()[2], documentLine(8));
        EXPECT_TRUE(channel.pending().empty());
    }
}

TEST(ResultReport, RatingTableInBothForms) {
    for (auto [variant, expected] : {std::pair{ReportVariant::document, documentTable()},
                                     std::pair{ReportVariant::screen, screenTable()}}) {
        RecordingChannel channel;
        // The expected tables take no total, so even the lowest one must leave no trace in them.
        ResultReport(-32768).writeRatingTable(channel, variant);
        ASSERT_EQ(channel.lines().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(channel.lines()[i], expected[i]) << "line " << i + 1;
        }
    }
}

TEST(ResultReport, DocumentHasTwentyEightLines) {
    RecordingChannel channel;
    ResultReport(2345).writeDocument(channel);
    EXPECT_EQ(channel.lines(), testing::expectedDocument(" 2345"));
    EXPECT_TRUE(channel.pending().empty());
}

TEST(ResultReport, CreditLineIsOneShortAsciiLine) {
    RecordingChannel channel;
    ResultReport(0).writeCreditLine(channel);
    ASSERT_EQ(channel.lines().size(), 1U);
    const std::string& line = channel.lines()[0];
    EXPECT_FALSE(line.empty());
    EXPECT_LT(line.size(), 80U);
    for (char c : line) {
        // Where char is signed, bytes above 127 are negative and fail the lower bound; where it is
        // unsigned they fail the upper one. The double cast prints such a byte as 196, say, not
        // -60.
        EXPECT_TRUE(c >= 32 && c <= 126) << "byte " << static_cast<int>(static_cast<unsigned char>(c));
    }
}

constexpr std::uint8_t green = 0x0A;
constexpr std::uint8_t white = 0x0F;
// Blink bit 0x80 plus foreground 0x0C, light red.
constexpr std::uint8_t blinkingRed = 0x8C;

// Only column 1 is sampled, so it stands for the colour of the whole row.
std::uint8_t rowAttribute(const Console& console, int row) { return console.cell(1, row).attribute.byte(); }

// From the bottom row of a 25-row screen the final screen fills it exactly:
// the box at the top, the closing prompt on row 24.
TEST(ResultReport, FinalScreenFillsTheScreen) {
    testing::MemoryTerminal terminal({80, 25}, {1, 25});
    Console console(terminal.session());
    console.setColour(15);
    terminal.pressTwoPart(72);

    ResultReport(1234).showFinalScreen(console);

    // The output starts with an empty line, seen on row 1 in the wrap test below. Here it is
    // written on row 25 and scrolls away: with the 24 rows after it and the cursor's own row, 26
    // lines pass over 25 rows.
    EXPECT_EQ(testing::screenRow(console, 1), documentLine(6));
    EXPECT_EQ(testing::screenRow(console, 2), testing::totalLine(" 1234"));
    EXPECT_EQ(testing::screenRow(console, 3), documentLine(8));
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(rowAttribute(console, row), green) << "row " << row;
    }
    EXPECT_EQ(testing::screenRow(console, 4), "");
    const std::vector<std::string> table = screenTable();
    ASSERT_EQ(table.size(), 17U);
    // The table covers rows 5 to 21; the size assertion above keeps the index in range.
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(testing::screenRow(console, 5 + i), table[static_cast<std::size_t>(i)]);
        EXPECT_EQ(rowAttribute(console, 5 + i), white);
    }
    EXPECT_EQ(testing::screenRow(console, 22), testing::credit);
    EXPECT_EQ(testing::screenRow(console, 23), "");
    EXPECT_EQ(testing::screenRow(console, 24), testing::finalPrompt);
    EXPECT_EQ(rowAttribute(console, 24), blinkingRed);
    EXPECT_EQ(testing::screenRow(console, 25), "");
    EXPECT_EQ(console.cursor().row, 25);
    EXPECT_EQ(console.cursor().column, 1);
    EXPECT_EQ(console.attribute(), white);
    // The key wait took the first part of the cursor key; the rest is kept.
    EXPECT_EQ(terminal.keysLeft(), 0U);
    EXPECT_EQ(console.waitForKey(), 72);
}

// An 80-column total line fills its row, so the wrap leaves an empty row
// above the bottom border.
TEST(ResultReport, SixColumnTotalWrapsOnTheScreen) {
    // Thirty rows leave room for everything, so nothing scrolls and rows count from the starting
    // row.
    testing::MemoryTerminal terminal({80, 30}, {1, 1});
    Console console(terminal.session());
    terminal.type("x");

    ResultReport(-10000).showFinalScreen(console);

    EXPECT_EQ(testing::screenRow(console, 1), "");
    EXPECT_EQ(testing::screenRow(console, 2), documentLine(6));
    EXPECT_EQ(testing::screenRow(console, 3), testing::totalLine("-10000"));
    // The right border sits in the last column, so the line is complete before the wrap.
    EXPECT_EQ(console.cell(80, 3).character, 0xBA);
    EXPECT_EQ(testing::screenRow(console, 4), "");
    EXPECT_EQ(testing::screenRow(console, 5), documentLine(8));
    EXPECT_EQ(testing::screenRow(console, 7), screenTable().at(0));
    // Two rows lower than on the full screen: one for the leading empty line, one for the wrap.
    EXPECT_EQ(testing::screenRow(console, 26), testing::finalPrompt);
}

}  // namespace
}  // namespace kadlemor
