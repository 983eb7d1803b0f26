#pragma once

// What the tests know of kadlemor's dialogue: its prompts, boxes and key
// prompts as they appear on the terminal, and waits that tell where in the
// dialogue the program stands.

#include <array>
#include <string>
#include <string_view>

#include "e2e/Harness.h"
#include "fixtures/DialogueFixture.h"

namespace kadlemor::e2e {

enum class Asked { menu, yesNo, entry };

struct QuestionFacts {
    int number;
    Asked kind;
    std::string_view title;  // the box title of a menu
    int innerWidth;          // of a menu's box
    std::string_view prompt;
};

// Screen columns of a UTF-8 text: one per character.
constexpr int columnsOf(std::string_view utf8) {
    int n = 0;
    for (char c : utf8) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

// Taken from the golden rendering that the catalogue's unit test checks.
constexpr QuestionFacts factsOf(const fixtures::GoldenQuestion& golden) {
    QuestionFacts facts{golden.number, Asked::entry, "", 0, golden.prompt()};
    if (golden.isYesNo()) {
        facts.kind = Asked::yesNo;
    } else if (golden.isMenu()) {
        facts.kind = Asked::menu;
        // "║ TITLE   ║": the title behind the frame and a blank, before the
        // filling blanks.
        std::string_view title = golden.line(1);
        title.remove_prefix(title.find(' ') + 1);
        title = title.substr(0, title.find("  ") == std::string_view::npos ? title.rfind(' ') : title.find("  "));
        facts.title = title;
        facts.innerWidth = columnsOf(golden.line(0)) - 2;
    }
    return facts;
}

inline constexpr std::array<QuestionFacts, fixtures::questionCount> questions = [] {
    std::array<QuestionFacts, fixtures::questionCount> facts{};
    for (std::size_t i = 0; i < facts.size(); ++i) {
        facts[i] = factsOf(fixtures::golden[i]);
    }
    return facts;
}();

inline const QuestionFacts& question(int number) { return questions.at(static_cast<std::size_t>(number - 1)); }

inline constexpr std::string_view startPrompt = "Stisknete libovolnou klavesu pro zacatek testu...";
inline constexpr std::string_view continuePrompt = "Pokracujte libovolnou klavesou...";
inline constexpr std::string_view finalPrompt = "Program muzete ukoncit stiskem libovolne klavesy...";
inline constexpr std::string_view invalidValue = "Neznama hodnota!";
inline constexpr std::string_view fileOffer = "Prejete si zapsat vysledek testu do souboru? (A/N): ";
inline constexpr std::string_view printOffer = "Prejete si vysledek testu vytisknout? (A/N): ";
inline constexpr std::string_view bannerTitle = " KADLEMOR. Verze 0,27. ";

// Colours in the PC's numbering.
inline constexpr int lightBlue = 9;
inline constexpr int lightGreen = 10;
inline constexpr int lightRed = 12;
inline constexpr int white = 15;

// How the frame characters look: their Unicode glyphs in a UTF-8 locale,
// ASCII stand-ins elsewhere.
struct Glyphs {
    std::string_view topLeft, topRight, bottomLeft, bottomRight, leftT, rightT, horizontal,
        vertical;
};
inline constexpr Glyphs unicodeGlyphs{"\u2554", "\u2557", "\u255A", "\u255D",
                                      "\u2560", "\u2563", "\u2550", "\u2551"};
inline constexpr Glyphs asciiGlyphs{"+", "+", "+", "+", "+", "+", "=", "|"};

inline std::string repeated(std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) {
        s += piece;
    }
    return s;
}

inline std::string trimmed(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

inline std::string boxTop(int inner, const Glyphs& g = unicodeGlyphs) {
    return std::string(g.topLeft) + repeated(g.horizontal, inner) + std::string(g.topRight);
}
inline std::string boxSeparator(int inner, const Glyphs& g = unicodeGlyphs) {
    return std::string(g.leftT) + repeated(g.horizontal, inner) + std::string(g.rightT);
}
inline std::string boxBottom(int inner, const Glyphs& g = unicodeGlyphs) {
    return std::string(g.bottomLeft) + repeated(g.horizontal, inner) + std::string(g.bottomRight);
}
// A line of text in the box: "║ text   ║" (text in ASCII).
inline std::string boxLine(std::string_view text, int inner, const Glyphs& g = unicodeGlyphs) {
    std::string line = std::string(g.vertical) + " " + std::string(text);
    line += std::string(static_cast<std::size_t>(inner - 1) - text.size(), ' ');
    return line + std::string(g.vertical);
}
inline std::string bannerMiddle(const Glyphs& g = unicodeGlyphs) {
    return std::string(g.leftT) + repeated(g.horizontal, 27) + std::string(bannerTitle) +
           repeated(g.horizontal, 27) + std::string(g.rightT);
}

// A prompt's row with an answer typed after it.
inline std::string promptRow(std::string_view prompt, std::string_view typed) {
    return trimmed(std::string(prompt) + std::string(typed));
}

// The program waits at this prompt: the cursor stands right behind it, with
// nothing typed yet.
inline bool atPrompt(const PtySession& s, std::string_view prompt) {
    Cursor c = s.cursor();
    return s.row(c.row) == trimmed(prompt) &&
           c.column == static_cast<int>(prompt.size()) + 1;
}

inline bool waitForPrompt(PtySession& s, std::string_view prompt,
                          std::chrono::milliseconds timeout = defaultTimeout) {
    return s.waitFor([&] { return atPrompt(s, prompt); }, timeout);
}

// The line with this text is written and ended: the cursor stands in column 1
// of the row below it.
inline bool waitForLineEnded(PtySession& s, std::string_view text,
                             std::chrono::milliseconds timeout = defaultTimeout) {
    return s.waitFor(
        [&] {
            int r = s.findRow(text);
            return r > 0 && s.cursor().row == r + 1 && s.cursor().column == 1;
        },
        timeout);
}

// After the program's end: what is wrong with the terminal it left, for the
// shell that goes on in it (empty when nothing): its settings as found, the
// default colours without blink, autowrap on.
inline std::string terminalLeftProblems(PtySession& s) {
    std::string problems = s.termiosDifference();
    const Cursor at = s.cursor();
    if (at.column != 1) {
        problems += "the cursor is not at the start of a row; ";
        return problems;
    }
    // The shell's next prompt, longer than a row.
    std::string shell(static_cast<std::size_t>(s.columns()) + 6, 'x');
    shell[0] = '$';
    s.writeLocally(shell);
    const int r = s.findRow("$xxxx");
    if (r == 0) {
        problems += "the shell's text is not on the screen; ";
        return problems;
    }
    CellAttributes a = s.cell(1, r);
    if (a.foreground != -1 || a.blink) {
        problems += "the colours are not reset (colour ";
        problems += std::to_string(a.foreground);
        problems += a.blink ? ", blinking); " : "); ";
    }
    if (r == s.rows() || s.row(r + 1) != "xxxxxx") {
        problems += "autowrap is off; ";
    }
    return problems;
}

// For failure messages: the screen with row numbers.
inline std::string dump(const PtySession& s) {
    std::string text = "\n--- screen (cursor " + std::to_string(s.cursor().column) + "," +
                       std::to_string(s.cursor().row) + ") ---\n";
    for (int r = 1; r <= s.rows(); ++r) {
        if (r < 10) {
            text += ' ';
        }
        text += std::to_string(r);
        text += '|';
        text += s.row(r);
        text += '\n';
    }
    return text;
}

}  // namespace kadlemor::e2e
