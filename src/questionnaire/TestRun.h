#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "console/Console.h"
#include "questionnaire/QuestionEngine.h"
#include "questionnaire/ScoreSheet.h"

namespace kadlemor {

using Question = std::variant<MenuQuestion, YesNoQuestion, EntryQuestion>;

struct CatalogueEntry {
    Question question;
    // Empty: always asked.
    std::function<bool()> askIf;
};

// A member that a later subsystem adds to the run and the run keeps alive.
class RunMember {
public:
    virtual ~RunMember() = default;
};

// The three 79-column lines that open the intro, the result file and the printout.
inline constexpr std::array<std::string_view, 3> banner = {
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
    "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    " KADLEMOR. Verze 0,27. "
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
};

// One run of the test, from the intro screen to the exit code.
class TestRun {
public:
    explicit TestRun(Terminal& terminal);

    void addQuestion(Question question, std::function<bool()> askIf = {});
    // place 1 to 4
    void setClosingStep(int place, std::function<void()> action);
    // Keeps a contributed member alive for the run and returns it.
    template <typename T>
    T& adopt(std::unique_ptr<T> member) {
        T& ref = *member;
        members_.push_back(std::move(member));
        return ref;
    }
    int run();

    Console& console() { return console_; }
    QuestionEngine& engine() { return engine_; }
    ScoreSheet& scoreSheet() { return scoreSheet_; }
    const std::vector<CatalogueEntry>& catalogue() const { return catalogue_; }

private:
    void showIntro();
    void writeLine(std::string_view text);

    Console console_;
    QuestionEngine engine_;
    ScoreSheet scoreSheet_;
    std::vector<CatalogueEntry> catalogue_;
    std::array<std::function<void()>, 4> closingSteps_;
    std::vector<std::unique_ptr<RunMember>> members_;
};

}  // namespace kadlemor
