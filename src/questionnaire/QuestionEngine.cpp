#include "questionnaire/QuestionEngine.h"

#include <array>
#include <charconv>

#include "console/Colours.h"
#include "console/Cp437.h"
#include "console/WriteLine.h"

namespace kadlemor {
namespace {

// The widest box: 255 columns inside its two frame characters.
using BoxLine = FixedText<std::size_t{255} + 2>;

void writeBorder(Console& console, char left, std::uint8_t innerWidth, char right) {
    BoxLine line;
    line += left;
    line.append(innerWidth, box::horizontal);
    line += right;
    writeLine(console, line.view());
}

// A box line is "║ ", the label ("k - " and the option's text, or the title),
// then blanks up to the closing "║". The catalogue keeps every label at least
// one blank short of the frame; a longer one is still written whole, in
// pieces where it would not fit the line.
void writeTextLine(Console& console, std::string_view number, std::string_view text, std::uint8_t innerWidth) {
    BoxLine line;
    line += box::vertical;
    line += ' ';
    if (!number.empty()) {
        line += number;
        line += " - ";
    }
    if (line.size() + text.size() + 1 > BoxLine::capacity) {
        console.writeText(line.view());
        console.writeText(text);
        console.writeText(std::string_view(&box::vertical, 1));
        console.endLine();
        return;
    }
    line += text;
    const std::size_t width = std::size_t{innerWidth} + 1;
    if (line.size() < width) {
        line.append(width - line.size(), ' ');
    }
    line += box::vertical;
    writeLine(console, line.view());
}

}  // namespace

void QuestionEngine::writeHintsAndPrompt(std::span<const std::string_view> hintLines, std::string_view prompt) {
    for (std::string_view hint : hintLines) {
        writeLine(console_, hint);
    }
    console_.writeText(prompt);
}

void QuestionEngine::drawBox(const MenuQuestion& question) {
    const std::uint8_t w = question.innerWidth;
    writeBorder(console_, box::topLeft, w, box::topRight);
    writeTextLine(console_, {}, question.title, w);
    writeBorder(console_, box::leftTee, w, box::rightTee);
    for (std::size_t k = 1; k <= question.options.size(); ++k) {
        // The option number in decimal, without a leading blank or zero.
        std::array<char, 20> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), k).ptr;
        writeTextLine(console_, std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())),
                      question.options[k - 1].text, w);
    }
    writeBorder(console_, box::bottomLeft, w, box::bottomRight);
}

void QuestionEngine::reportInvalidValue() {
    console_.endLine();
    console_.setColour(lightRed);
    writeLine(console_, "Neznama hodnota!");
    console_.setColour(white);
    console_.endLine();
}

void QuestionEngine::ask(const CatalogueEntry& entry, ScoreSheet& sheet, bool followsAnother) {
    // An entry question opens every asking with an empty line of its own.
    // The others get theirs here, once: asked again after an invalid answer,
    // they stand directly below the block.
    if (followsAnother && !std::holds_alternative<EntryQuestion>(entry.question)) {
        console_.endLine();
    }
    for (;;) {
        const std::optional<Answer> answer = askOnce(entry.question);
        if (answer && sheet.score(entry.scoring, *answer)) {
            return;
        }
        reportInvalidValue();
    }
}

std::optional<Answer> QuestionEngine::askOnce(const Question& question) {
    return std::visit([this](const auto& q) { return askOnce(q); }, question);
}

std::optional<Answer> QuestionEngine::askOnce(const MenuQuestion& question) {
    drawBox(question);
    writeHintsAndPrompt(question.hintLines, question.prompt);
    const std::int32_t number = console_.readWholeNumber();
    console_.discardRestOfLine();
    const IoStatus status = console_.takeIoStatus();
    // Only the low bits count: with 8 bits, 257 is option 1.
    Answer answer;
    answer.option = question.answerBits == 16 ? static_cast<std::uint16_t>(number)
                                              : static_cast<std::uint8_t>(number);
    if (status != IoStatus::ok || answer.option < 1 || answer.option > question.options.size()) {
        return std::nullopt;
    }
    answer.points = question.options[answer.option - 1U].points;
    return answer;
}

std::optional<char> QuestionEngine::readLetter(std::string_view prompt) {
    console_.writeText(prompt);
    const std::uint8_t character = console_.readCharacter();
    console_.discardRestOfLine();
    console_.takeIoStatus();
    const std::uint8_t letter = Console::upperCase(character);
    if (letter != 'A' && letter != 'N') {
        return std::nullopt;
    }
    return static_cast<char>(letter);
}

char QuestionEngine::askYesNo(std::string_view prompt) {
    for (;;) {
        if (const std::optional<char> letter = readLetter(prompt)) {
            return *letter;
        }
        reportInvalidValue();
    }
}

std::optional<Answer> QuestionEngine::askOnce(const YesNoQuestion& question) {
    const std::optional<char> letter = readLetter(question.prompt);
    if (!letter) {
        return std::nullopt;
    }
    Answer answer;
    answer.letter = *letter;
    answer.points = *letter == 'A' ? question.pointsForYes : std::uint16_t{0};
    return answer;
}

std::optional<Answer> QuestionEngine::askOnce(const EntryQuestion& question) {
    console_.endLine();
    writeHintsAndPrompt(question.hintLines, question.prompt);
    Answer answer;
    if (question.numberKind == NumberKind::wholeNumber) {
        answer.whole = console_.readWholeNumber();
        console_.discardRestOfLine();
    } else {
        // The rest of the line stays for the next question's read.
        answer.real = console_.readRealNumber();
    }
    if (console_.takeIoStatus() != IoStatus::ok) {
        return std::nullopt;
    }
    return answer;
}

}  // namespace kadlemor
