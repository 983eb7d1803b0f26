#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/OutputChannel.h"

namespace kadlemor {

class Console;

// The rating table has two forms: the screen's, with single-line inner
// separators, and the one the result file and the printout carry.
enum class ReportVariant : std::uint8_t { screen, document };

struct RatingRow {
    std::string_view valueRange;
    std::string_view verdict;
    std::string_view example;
};

// The rows in their document form; the screen form differs in two cells
// (ratingRow below).
inline constexpr std::array<RatingRow, 11> ratingRows = {{
    {"> 350", "Jako tezitko postacujici.", "XT, 286"},
    {"350 - 600", "Velmi slaby komp.", "Moje 386 - 40 Mhz"},
    {"600 - 1000", "Meli byste uvazovat vetsim upgradu.", "Horsi 486"},
    {"1000 - 1300", "Meli byste uvazovat o mensim upgradu.", "Lepsi 486"},
    {"1300 - 2000", "Postacujici konfigurace.", "Moje P - 110 Mhz"},
    {"2000 - 3000", "Slusna konfigurace.", "P MMX, Celeron"},
    {"3000 - 4000", "Velmi slusna konfigarace.", "Lepsi Celeron, P II"},
    {"4000 - 5000", "Velmi velmi slusna konfigurace.", "Nejlepsi Celeron, P II"},
    {"5000 - 6000", "Vyborna konfigurace.", "Nejlepsi P II"},
    {"6000 - 7000", "Velmi vyborna konfigurace.", "Horsi Xeon"},
    {"< 7000", "Neuveritelna konfigurace.", "Lepsi Xeon"},
}};

inline constexpr std::string_view screenVerdictOfFirstRow = "Jako tezitko vyborne.";
inline constexpr std::string_view screenExampleOfFifthRow = "Moje P - 120 Mhz";

// Row 0 to 10 of the table in the given form.
RatingRow ratingRow(std::size_t index, ReportVariant variant);

inline constexpr std::string_view resultHeading = "                             VYSLEDEK TESTU:";
inline constexpr std::string_view creditLine =
    "Napsal autor programu KADLEMOR pro firmu Kadlemor Software, prava vyhrazena.";
inline constexpr std::string_view closingPrompt = "Program muzete ukoncit stiskem libovolne klavesy...";

// The final total turned into the result box, the rating table and the
// document that the result file and the printout carry.
class ResultReport {
public:
    explicit ResultReport(std::int16_t total) : total_(total) {}

    // The total right-aligned in five columns; one that needs six is never cut.
    std::string formatTotal() const;
    void writeResultBox(OutputChannel& channel) const;
    void writeRatingTable(OutputChannel& channel, ReportVariant variant) const;
    void writeCreditLine(OutputChannel& channel) const;
    // Writes the banner, the heading, the result box, the rating table and the
    // credit line: 28 lines.
    void writeDocument(OutputChannel& channel) const;
    // Shows the result box, the table and the closing prompt on the console,
    // then waits for a key.
    void showFinalScreen(Console& console) const;

private:
    std::int16_t total_;
};

}  // namespace kadlemor
