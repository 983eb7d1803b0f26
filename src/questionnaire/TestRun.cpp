#include "questionnaire/TestRun.h"

#include <array>
#include <string_view>

#include "console/Colours.h"
#include "console/WriteLine.h"
#include "questionnaire/Catalogue.h"
#include "questionnaire/Offers.h"
#include "report/Banner.h"
#include "report/ResultReport.h"

namespace kadlemor {
namespace {

constexpr std::string_view purposeLine =
    "Program ohodnoti pouzitelnost vaseho pocitace podle odpovedi na 25 otazek.";

// Intro lines 6 to 24, written in white.
constexpr std::array<std::string_view, 19> introBody = {
    "",
    "Naprogramoval: autorsky tym programu KADLEMOR",
    "Program je volne siritelny, jeho dalsi sireni je vitano.",
    "Vydani teto verze: 14. 3. 1999, 18:30",
    "",
    "Upozorneni:",
    "Pokud najdete v programu nejakou chybu, nebo zjistite, ze tu neco chybi, ",
    "napiste to prosim na kontaktni adresu uvedenou v navodu k programu.",
    "",
    "Podekovani:",
    "Dekuji svemu beta testerovi za trpelive testovani a za cenne rady.",
    "",
    "Novinky teto verze:",
    "Pridany nove moznosti rozliseni monitoru.",
    "",
    "(ne)Aktualni verzi programu mozno stahnout z:",
    "- z domovske stranky programu",
    "- z archivu volne siritelnych programu",
    "",
};

constexpr std::string_view startPrompt = "Stisknete libovolnou klavesu pro zacatek testu...";

}  // namespace

TestRun::TestRun(TerminalSession& session) : console_(session), engine_(console_) {}

void TestRun::showIntro() {
    console_.setColour(lightBlue);
    for (std::string_view line : banner) {
        writeLine(console_, line);
    }
    console_.endLine();
    console_.setColour(lightGreen);
    writeLine(console_, purposeLine);
    console_.setColour(white);
    for (std::string_view line : introBody) {
        writeLine(console_, line);
    }
    console_.setColour(blinkingLightRed);
    writeLine(console_, startPrompt);
    console_.setColour(white);
}

void TestRun::askCatalogue() {
    bool followsAnother = false;
    for (const CatalogueEntry& entry : catalogue()) {
        if (entry.scoring == Scoring::cdSpeed && !scoreSheet_.asksCdSpeed()) {
            continue;
        }
        engine_.ask(entry, scoreSheet_, followsAnother);
        followsAnother = true;
    }
}

void TestRun::run(Printer& printer, FileReplacement& resultFile) {
    showIntro();
    console_.waitForKey();
    console_.clearScreen();
    askCatalogue();
    console_.endLine();

    // From here on the total stays as it is: the file, the printout and the
    // final screen show the same value.
    scoreSheet_.addFormulaPart();
    const std::int16_t total = scoreSheet_.total();
    offerResultFile(engine_, console_, resultFile, total);
    offerPrintout(engine_, console_, printer, total);
    ResultReport(total).showFinalScreen(console_);
    console_.flush();
}

}  // namespace kadlemor
