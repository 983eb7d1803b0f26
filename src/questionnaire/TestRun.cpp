#include "questionnaire/TestRun.h"

#include <type_traits>

namespace kadlemor {
namespace {

constexpr std::uint8_t lightBlue = 9;
constexpr std::uint8_t lightGreen = 10;
constexpr std::uint8_t white = 15;
constexpr std::uint8_t lightRedBlinking = 28;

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

TestRun::TestRun(Terminal& terminal) : console_(terminal), engine_(console_) {}

void TestRun::addQuestion(Question question, std::function<bool()> askIf) {
    catalogue_.push_back(CatalogueEntry{std::move(question), std::move(askIf)});
}

void TestRun::setClosingStep(int place, std::function<void()> action) {
    if (place < 1 || place > static_cast<int>(closingSteps_.size())) {
        return;
    }
    closingSteps_[static_cast<std::size_t>(place - 1)] = std::move(action);
}

void TestRun::writeLine(std::string_view text) {
    console_.writeText(text);
    console_.endLine();
}

void TestRun::showIntro() {
    console_.setColour(lightBlue);
    for (std::string_view line : banner) {
        writeLine(line);
    }
    console_.endLine();
    console_.setColour(lightGreen);
    writeLine(purposeLine);
    console_.setColour(white);
    for (std::string_view line : introBody) {
        writeLine(line);
    }
    console_.setColour(lightRedBlinking);
    writeLine(startPrompt);
    console_.setColour(white);
}

int TestRun::run() {
    showIntro();
    console_.waitForKey();
    console_.clearScreen();

    bool firstAsked = true;
    for (const CatalogueEntry& entry : catalogue_) {
        if (entry.askIf && !entry.askIf()) {
            continue;
        }
        std::visit(
            [this, firstAsked](const auto& question) {
                using Kind = std::decay_t<decltype(question)>;
                // An entry question opens with its own empty line, at every asking.
                if constexpr (!std::is_same_v<Kind, EntryQuestion>) {
                    if (!firstAsked) {
                        console_.endLine();
                    }
                }
                engine_.ask(question);
            },
            entry.question);
        firstAsked = false;
    }
    console_.endLine();

    for (const std::function<void()>& step : closingSteps_) {
        if (step) {
            step();
        }
    }
    console_.flush();
    return 0;
}

}  // namespace kadlemor
