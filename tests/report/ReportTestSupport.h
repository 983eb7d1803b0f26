/*
 * Builds the reference output of the result report, with its frames in single-byte box-drawing
 * codes, and the surroundings a test needs. The constant rows feed expectedDocument, which passes
 * the total's field through totalLine, so a test supplies just the formatted number to get a whole
 * document. The actual output comes back either through RecordingChannel, in memory, or through
 * readFile, from disk. InTempDirectory and IgnoredOutputSignals change state of the whole process,
 * the working directory and the signal dispositions; both save the old state first and put it back
 * at the end, so tests using them must not overlap within one process.
 */
#pragma once

// Shared by the report tests: the expected lines as the result document
// shows them, a channel that records lines, and a fresh working directory.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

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
#include "console/OutputChannel.h"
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

// The three banner lines: double rules, the name and version in the middle.
const std::array<std::string, 3> bannerLines = {
    "\xC9" + std::string(77, '\xCD') + "\xBB",
    "\xCC" + std::string(27, '\xCD') + std::string(fixtures::bannerTitle) + std::string(27, '\xCD') + "\xB9",
    "\xC8" + std::string(77, '\xCD') + "\xBC",
};

// The rating table, both forms, as a reader of the document sees them.
const std::array<std::string_view, 17> documentTable = {
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
    "\xBA                        HODNOTICI TABULKA POUZITELNOSTI                      \xBA",
    "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCB\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCB\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9",
    "\xBA HODNOTA     \xBA VERDIKT                              \xBA PRIKLAD                \xBA",
    "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCE\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCE\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9",
    "\xBA > 350       \xBA Jako tezitko postacujici.            \xBA XT, 286                \xBA",
    "\xBA 350 - 600   \xBA Velmi slaby komp.                    \xBA Moje 386 - 40 Mhz      \xBA",
    "\xBA 600 - 1000  \xBA Meli byste uvazovat vetsim upgradu.  \xBA Horsi 486              \xBA",
    "\xBA 1000 - 1300 \xBA Meli byste uvazovat o mensim upgradu.\xBA Lepsi 486              \xBA",
    "\xBA 1300 - 2000 \xBA Postacujici konfigurace.             \xBA Moje P - 110 Mhz       \xBA",
    "\xBA 2000 - 3000 \xBA Slusna konfigurace.                  \xBA P MMX, Celeron         \xBA",
    "\xBA 3000 - 4000 \xBA Velmi slusna konfigarace.            \xBA Lepsi Celeron, P II    \xBA",
    "\xBA 4000 - 5000 \xBA Velmi velmi slusna konfigurace.      \xBA Nejlepsi Celeron, P II \xBA",
    "\xBA 5000 - 6000 \xBA Vyborna konfigurace.                 \xBA Nejlepsi P II          \xBA",
    "\xBA 6000 - 7000 \xBA Velmi vyborna konfigurace.           \xBA Horsi Xeon             \xBA",
    "\xBA < 7000      \xBA Neuveritelna konfigurace.            \xBA Lepsi Xeon             \xBA",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCA\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCA\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
};
// Not the document's table with other frame codes: the inner column rules are single instead of
// double, the title starts one column further left, and the wording differs in the first rating
// row and in the example for 1300 - 2000. A change to one table therefore does not carry over to
// the other.
const std::array<std::string_view, 17> screenTable = {
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
    "\xBA                       HODNOTICI TABULKA POUZITELNOSTI                       \xBA",
    "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD1\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD1\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9",
    "\xBA HODNOTA     \xB3 VERDIKT                              \xB3 PRIKLAD                \xBA",
    "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9",
    "\xBA > 350       \xB3 Jako tezitko vyborne.                \xB3 XT, 286                \xBA",
    "\xBA 350 - 600   \xB3 Velmi slaby komp.                    \xB3 Moje 386 - 40 Mhz      \xBA",
    "\xBA 600 - 1000  \xB3 Meli byste uvazovat vetsim upgradu.  \xB3 Horsi 486              \xBA",
    "\xBA 1000 - 1300 \xB3 Meli byste uvazovat o mensim upgradu.\xB3 Lepsi 486              \xBA",
    "\xBA 1300 - 2000 \xB3 Postacujici konfigurace.             \xB3 Moje P - 120 Mhz       \xBA",
    "\xBA 2000 - 3000 \xB3 Slusna konfigurace.                  \xB3 P MMX, Celeron         \xBA",
    "\xBA 3000 - 4000 \xB3 Velmi slusna konfigarace.            \xB3 Lepsi Celeron, P II    \xBA",
    "\xBA 4000 - 5000 \xB3 Velmi velmi slusna konfigurace.      \xB3 Nejlepsi Celeron, P II \xBA",
    "\xBA 5000 - 6000 \xB3 Vyborna konfigurace.                 \xB3 Nejlepsi P II          \xBA",
    "\xBA 6000 - 7000 \xB3 Velmi vyborna konfigurace.           \xB3 Horsi Xeon             \xBA",
    "\xBA < 7000      \xB3 Neuveritelna konfigurace.            \xB3 Lepsi Xeon             \xBA",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCF\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCF\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
};

// The leading blanks place the heading and are compared like the rest of the row.
inline constexpr std::string_view heading = "                             VYSLEDEK TESTU:";

// The total line of the result box around an already formatted field.
inline std::string totalLine(std::string_view field) {
    // The fixed text takes 42 columns before the field and 32 after it. A five-column field gives
    // a row of 79, as wide as the frame; a six-column one such as "-10000" gives 80, because the
    // padding does not shrink. The space after \xBA also ends the hex escape, which would
    // otherwise swallow a following hex digit.
    return std::string("\xBA Celkova pouzitelnost vaseho systemu je: ") + std::string(field) +
           " jednotek pouzitelnosti.       \xBA";
}

// The 28 lines of the document for a total whose field is given.
inline std::vector<std::string> expectedDocument(std::string_view field) {
    // The order is the layout: 3 banner rows, an empty row, the heading, an empty row, 3 box rows,
    // an empty row, 17 table rows and the credit, 28 in all.
    std::vector<std::string> lines(bannerLines.begin(), bannerLines.end());
    lines.emplace_back();
    lines.emplace_back(heading);
    lines.emplace_back();
    // The result box has no border constants of its own. It opens with the table's top border and
    // closes with the banner's bottom border, so editing either of those changes the expected box
    // too.
    lines.emplace_back(documentTable[0]);
    lines.push_back(totalLine(field));
    lines.emplace_back(bannerLines[2]);
    lines.emplace_back();
    // The range insert converts each string_view to a std::string of its own, so the returned rows
    // do not refer to the table.
    lines.insert(lines.end(), documentTable.begin(), documentTable.end());
    lines.emplace_back(credit);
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

// Binary mode keeps the CR LF pairs as they are on disk. A file that cannot be opened yields an
// empty string, so a caller cannot tell a missing file from an empty one.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs each test in a fresh temporary directory, as its working directory.
class InTempDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything can fail, because TearDown also runs after a fatal failure in
        // SetUp.
        previous_ = std::filesystem::current_path();
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string and holds the real name only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "kadlemor-report-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Tests name their files relatively, so the switch has to happen before the test body
        // runs.
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Leave the directory before deleting it, so that the process does not stay in one that no
        // longer exists.
        std::filesystem::current_path(previous_);
        // With an error code, remove_all reports trouble through it instead of throwing out of the
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

// A console at the top of the screen in the run's colour, with its engine.
struct Dialogue {
    // Members are built in the order of declaration, and each one is handed the one before it:
    // terminal, console, engine. Reordering them would pass on an object not yet constructed.
    // Positions count from 1, so {1, 1} is the top left corner.
    MemoryTerminal terminal{{80, 25}, {1, 1}};
    Console console{terminal};
    QuestionEngine engine{console};
    // Colour 15 is the attribute 0x0F that tests expect on ordinary text.
    Dialogue() { console.setColour(15); }
};

// A text-mode attribute: 0x80 is the blink bit, and 0x0C is light red on a black background.
constexpr std::uint8_t blinkingRed = 0x8C;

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

}  // namespace kadlemor::testing
