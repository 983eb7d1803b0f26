/*
 * Runs the whole dialogue: intro, a key press, the questions, then the closing steps. Questions
 * and steps are registered beforehand as data and callbacks, and run() walks through them in
 * order. The callbacks reach the shared console, engine and score sheet through the accessors, so
 * what they capture must outlive run().
 */
#include "questionnaire/TestRun.h"

#include "console/Colours.h"
#include "console/WriteLine.h"
#include "questionnaire/Banner.h"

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

// The engine is given console_, so console_ has to stay declared before engine_.
TestRun::TestRun(TerminalSession& session) : console_(session), engine_(console_) {}

void TestRun::addQuestion(Question question, Accept accept, std::function<bool()> askIf) {
    catalogue_.push_back(CatalogueEntry{question, std::move(accept), std::move(askIf)});
}

void TestRun::setClosingStep(ClosingPlace place, std::function<void()> action) {
    // Stops the build when a place is added before finalScreen without raising closingPlaces;
    // finalScreen must stay the last one.
    static_assert(static_cast<std::size_t>(ClosingPlace::finalScreen) + 1 == closingPlaces);
    closingSteps_.at(static_cast<std::size_t>(place)) = std::move(action);
}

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
    // Ends the blinking red, which would otherwise still be set when the questions start.
    console_.setColour(white);
}

int TestRun::run() {
    showIntro();
    console_.waitForKey();
    console_.clearScreen();

    bool followsAnother = false;
    // No callback may add a question during this loop, as push_back can invalidate its iterators.
    for (const CatalogueEntry& entry : catalogue_) {
        // Evaluated only when the question's turn comes, so it can depend on earlier answers. A
        // skipped question leaves followsAnother as it was.
        if (entry.askIf && !entry.askIf()) {
            continue;
        }
        engine_.ask(entry.question, entry.accept, followsAnother);
        followsAnother = true;
    }
    console_.endLine();

    // Runs in the order of ClosingPlace, whatever the order of registration; places left unset are
    // skipped.
    for (const std::function<void()>& step : closingSteps_) {
        if (step) {
            step();
        }
    }
    console_.flush();
    return 0;
}

}  // namespace kadlemor
