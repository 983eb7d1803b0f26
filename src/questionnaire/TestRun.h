#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "console/Console.h"
#include "questionnaire/QuestionEngine.h"
#include "questionnaire/ScoreSheet.h"

namespace kadlemor {

struct CatalogueEntry {
    Question question;
    // What the accepted answer does; when empty, the answer does nothing.
    Accept accept;
    // Whether the question is asked; when empty, it always is.
    std::function<bool()> askIf;
};

// The places of the steps that follow the last question, in their order.
enum class ClosingPlace : std::uint8_t { formula, fileOffer, printOffer, finalScreen };
inline constexpr std::size_t closingPlaces = 4;

// One run of the test, from the intro screen to the exit code.
class TestRun {
public:
    explicit TestRun(TerminalSession& session);

    void addQuestion(Question question, Accept accept = {}, std::function<bool()> askIf = {});
    void setClosingStep(ClosingPlace place, std::function<void()> action);
    int run();

    Console& console() { return console_; }
    QuestionEngine& engine() { return engine_; }
    ScoreSheet& scoreSheet() { return scoreSheet_; }
    const std::vector<CatalogueEntry>& catalogue() const { return catalogue_; }

private:
    void showIntro();

    Console console_;
    QuestionEngine engine_;
    ScoreSheet scoreSheet_;
    std::vector<CatalogueEntry> catalogue_;
    std::array<std::function<void()>, closingPlaces> closingSteps_;
};

}  // namespace kadlemor
