#pragma once

// Shared by the report tests: the expected lines of the result document
// (from the golden result file), a channel that records lines, and a fresh
// working directory.

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/Console.h"
#include "fixtures/DialogueTexts.h"
#include "fixtures/ResultFileFixture.h"
#include "console/OutputChannel.h"
#include "questionnaire/Offers.h"
#include "questionnaire/QuestionEngine.h"
#include "support/ConsoleRows.h"
#include "support/MemoryTerminal.h"
#include "support/Text.h"

namespace kadlemor::testing {

// The texts of the dialogue around the report, as the user reads them.
using fixtures::continuePrompt;
using fixtures::fileFailed;
using fixtures::fileOffer;
using fixtures::fileWritten;
using fixtures::finalPrompt;
using fixtures::printFailed;
using fixtures::printing;
using fixtures::printOffer;
// The trailing space counts, because the tests compare the file byte for byte.
inline constexpr std::string_view warningLine1 =
    "Upozorneni: Spravny obsah tohoto souboru uvidite pouze pri pouziti DOSOVEHO ";
// Not part of expectedDocument: the file test puts the two warning rows and an empty one in front
// of it, which gives 3 + 28 = 31 lines.
inline constexpr std::string_view warningLine2 = "prohlizece. (NC, VC, FAR...)";
// Expected as the last row of the document and also on the final screen, below the rating table.
inline constexpr std::string_view credit =
    "Napsal autor programu KADLEMOR pro firmu Kadlemor Software, prava vyhrazena.";

// The document's 28 lines, as the golden result file holds them behind its
// two warning lines and an empty line, for a total whose field is given.
inline std::vector<std::string> expectedDocument(std::string_view field) {
    std::vector<std::string> lines = fixtures::resultFileLines(field);
    EXPECT_EQ(lines.size(), 31U);
    lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(3, std::ssize(lines)));
    return lines;
}

// Lines of the document, counted from 0: the banner is 0-2, the result box
// 6-8, the rating table 10-26.
inline std::string documentLine(std::size_t index, std::string_view field = " 1234") {
    const std::vector<std::string> lines = expectedDocument(field);
    return index < lines.size() ? lines[index] : std::string("(no such line)");
}

// The total line of the result box, for a total whose field is given.
inline std::string totalLine(std::string_view field) { return documentLine(7, field); }

// The rating table in the form the document carries.
inline std::vector<std::string> documentTable() {
    const std::vector<std::string> lines = expectedDocument(" 1234");
    if (lines.size() < 27) {
        return {};
    }
    return {lines.begin() + 10, lines.begin() + 27};
}

// The rating table in the form the screen shows: single inner lines, and
// two cells of its own (row 1's verdict, row 5's example).
inline std::vector<std::string> screenTable() {
    constexpr std::array<std::string_view, 17> utf8 = {
        "╔═════════════════════════════════════════════════════════════════════════════╗",
        "║                       HODNOTICI TABULKA POUZITELNOSTI                       ║",
        "╠═════════════╤══════════════════════════════════════╤════════════════════════╣",
        "║ HODNOTA     │ VERDIKT                              │ PRIKLAD                ║",
        "╠═════════════╪══════════════════════════════════════╪════════════════════════╣",
        "║ > 350       │ Jako tezitko vyborne.                │ XT, 286                ║",
        "║ 350 - 600   │ Velmi slaby komp.                    │ Moje 386 - 40 Mhz      ║",
        "║ 600 - 1000  │ Meli byste uvazovat vetsim upgradu.  │ Horsi 486              ║",
        "║ 1000 - 1300 │ Meli byste uvazovat o mensim upgradu.│ Lepsi 486              ║",
        "║ 1300 - 2000 │ Postacujici konfigurace.             │ Moje P - 120 Mhz       ║",
        "║ 2000 - 3000 │ Slusna konfigurace.                  │ P MMX, Celeron         ║",
        "║ 3000 - 4000 │ Velmi slusna konfigarace.            │ Lepsi Celeron, P II    ║",
        "║ 4000 - 5000 │ Velmi velmi slusna konfigurace.      │ Nejlepsi Celeron, P II ║",
        "║ 5000 - 6000 │ Vyborna konfigurace.                 │ Nejlepsi P II          ║",
        "║ 6000 - 7000 │ Velmi vyborna konfigurace.           │ Horsi Xeon             ║",
        "║ < 7000      │ Neuveritelna konfigurace.            │ Lepsi Xeon             ║",
        "╚═════════════╧══════════════════════════════════════╧════════════════════════╝",
    };
    std::vector<std::string> lines;
    for (std::string_view line : utf8) {
        lines.push_back(fixtures::cp437FromUtf8(line));
    }
    return lines;
}

// Every text and line end as it arrives.
class RecordingChannel final : public OutputChannel {
public:
    // Pieces are joined until the next line end, so a test does not depend on how a writer splits
    // a row into calls.
    void writeText(std::string_view text) override {
        current_ += text;
    }
    // Called with no text before it, this records an empty row, which is how blank rows show up in
    // the comparison.
    void endLine() override {
        lines_.push_back(current_);
        current_.clear();
    }
    // Finished rows only. A last row without a line end is missing here, so tests that care also
    // check that pending() is empty.
    const std::vector<std::string>& lines() const { return lines_; }
    // Text written after the last line end.
    const std::string& pending() const { return current_; }

private:
    std::vector<std::string> lines_;
    std::string current_;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifndef _WIN32
// Runs each test in a fresh temporary directory, as its working directory.
class InTempDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "kadlemor-report-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};
#endif

// A console at the top of the screen in the run's colour, with its engine.
struct Dialogue {
    MemoryTerminal terminal{{80, 25}, {1, 1}};
    Console console{terminal.session()};
    QuestionEngine engine{console};
    Dialogue() { console.setColour(15); }
};

constexpr std::uint8_t blinkingRed = 0x8C;

#ifndef _WIN32
// The program ignores SIGPIPE and SIGXFSZ for its whole life (a spooler
// that quits early, a file-size limit); a test of the channels does the same
// for its own length.
class IgnoredOutputSignals {
public:
    // With the signals ignored, a write to a closed pipe or past the size limit returns an error
    // (EPIPE, EFBIG) instead of ending the test process. The previous dispositions are stored in
    // the same calls.
    IgnoredOutputSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &pipe_);
        ::sigaction(SIGXFSZ, &ignore, &fileSize_);
    }
    // Puts back what was in force before, not the default, so nested objects unwind correctly when
    // destroyed in reverse order.
    ~IgnoredOutputSignals() {
        ::sigaction(SIGPIPE, &pipe_, nullptr);
        ::sigaction(SIGXFSZ, &fileSize_, nullptr);
    }
    // A copy would restore the saved dispositions a second time, perhaps over ones installed
    // since.
    IgnoredOutputSignals(const IgnoredOutputSignals&) = delete;
    IgnoredOutputSignals& operator=(const IgnoredOutputSignals&) = delete;

private:
    struct sigaction pipe_ {};
    struct sigaction fileSize_ {};
};
#endif

}  // namespace kadlemor::testing
