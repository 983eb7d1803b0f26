#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "console/Console.h"
#include "questionnaire/Catalogue.h"
#include "questionnaire/Question.h"
#include "questionnaire/ScoreSheet.h"

namespace kadlemor {

// Asks one question at a time until its answer is valid and scored.
class QuestionEngine {
public:
    explicit QuestionEngine(Console& console) : console_(console) {}

    // One question of a run, asked until the score sheet takes a valid
    // answer. Exactly one empty line stands between it and the question
    // before (`followsAnother`).
    void ask(const CatalogueEntry& entry, ScoreSheet& sheet, bool followsAnother);
    // Writes the question once and reads its answer; empty when the answer
    // is invalid, before the invalid-value block.
    std::optional<Answer> askOnce(const Question& question);
    std::optional<Answer> askOnce(const MenuQuestion& question);
    std::optional<Answer> askOnce(const YesNoQuestion& question);
    std::optional<Answer> askOnce(const EntryQuestion& question);
    // Returns 'A' or 'N'.
    char askYesNo(std::string_view prompt);
    void drawBox(const MenuQuestion& question);
    void reportInvalidValue();

private:
    std::optional<char> readLetter(std::string_view prompt);
    void writeHintsAndPrompt(std::span<const std::string_view> hintLines, std::string_view prompt);

    Console& console_;
};

}  // namespace kadlemor
