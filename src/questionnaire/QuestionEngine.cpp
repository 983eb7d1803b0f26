#include "questionnaire/QuestionEngine.h"

#include <string>

namespace kadlemor {
namespace {

constexpr char topLeft = '\xC9';
constexpr char topRight = '\xBB';
constexpr char horizontal = '\xCD';
constexpr char vertical = '\xBA';
constexpr char teeLeft = '\xCC';
constexpr char teeRight = '\xB9';
constexpr char bottomLeft = '\xC8';
constexpr char bottomRight = '\xBC';

constexpr std::uint8_t white = 15;
constexpr std::uint8_t lightRed = 12;

std::string borderLine(char left, std::uint8_t innerWidth, char right) {
    std::string line(std::size_t{innerWidth} + 2, horizontal);
    line.front() = left;
    line.back() = right;
    return line;
}

// "║ " text, blanks up to the closing "║". The catalogue keeps every text at
// least one blank short of the frame; a longer one is written whole.
std::string textLine(std::string_view text, std::uint8_t innerWidth) {
    std::string line;
    line += vertical;
    line += ' ';
    line += text;
    const std::size_t width = std::size_t{innerWidth} + 1;
    if (line.size() < width) {
        line.append(width - line.size(), ' ');
    }
    line += vertical;
    return line;
}

}  // namespace

void QuestionEngine::drawBox(const MenuQuestion& question) {
    const std::uint8_t w = question.innerWidth;
    auto writeLine = [this](const std::string& line) {
        console_.writeText(line);
        console_.endLine();
    };
    writeLine(borderLine(topLeft, w, topRight));
    writeLine(textLine(question.title, w));
    writeLine(borderLine(teeLeft, w, teeRight));
    std::size_t number = 1;
    for (const MenuOption& option : question.options) {
        std::string label = std::to_string(number) + " - ";
        label += option.text;
        writeLine(textLine(label, w));
        ++number;
    }
    writeLine(borderLine(bottomLeft, w, bottomRight));
}

void QuestionEngine::reportInvalidValue() {
    console_.endLine();
    console_.setColour(lightRed);
    console_.writeText("Neznama hodnota!");
    console_.endLine();
    console_.setColour(white);
    console_.endLine();
}

void QuestionEngine::ask(const MenuQuestion& question) {
    const std::uint32_t answerMask = question.answerBits == 16 ? 0xFFFFU : 0xFFU;
    for (;;) {
        drawBox(question);
        for (std::string_view hint : question.hintLines) {
            console_.writeText(hint);
            console_.endLine();
        }
        console_.writeText(question.prompt);
        const std::int32_t number = console_.readWholeNumber();
        console_.discardRestOfLine();
        const ReadStatus status = console_.takeReadStatus();
        // Only the low bits count: with 8 bits, 257 is option 1.
        const auto answer = static_cast<std::uint16_t>(static_cast<std::uint32_t>(number) & answerMask);
        if (status == ReadStatus::ok && answer >= 1 && answer <= question.options.size()) {
            if (question.accept) {
                question.accept(answer);
            }
            return;
        }
        reportInvalidValue();
    }
}

char QuestionEngine::askYesNo(std::string_view prompt) {
    for (;;) {
        console_.writeText(prompt);
        const std::uint8_t character = console_.readCharacter();
        console_.discardRestOfLine();
        console_.takeReadStatus();
        const std::uint8_t letter = Console::upperCase(character);
        if (letter == 'A' || letter == 'N') {
            return static_cast<char>(letter);
        }
        reportInvalidValue();
    }
}

void QuestionEngine::ask(const YesNoQuestion& question) {
    const char letter = askYesNo(question.prompt);
    if (question.accept) {
        question.accept(letter);
    }
}

void QuestionEngine::ask(const EntryQuestion& question) {
    for (;;) {
        console_.endLine();
        for (std::string_view hint : question.hintLines) {
            console_.writeText(hint);
            console_.endLine();
        }
        console_.writeText(question.prompt);
        EntryAnswer answer;
        ReadStatus status = ReadStatus::ok;
        if (question.numberKind == NumberKind::wholeNumber) {
            answer.whole = console_.readWholeNumber();
            console_.discardRestOfLine();
            status = console_.takeReadStatus();
        } else {
            // The rest of the line stays for the next question's read.
            answer.real = console_.readRealNumber();
            status = console_.takeReadStatus();
        }
        if (status == ReadStatus::ok && (!question.accept || question.accept(answer))) {
            return;
        }
        reportInvalidValue();
    }
}

}  // namespace kadlemor
