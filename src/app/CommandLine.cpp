#include "app/CommandLine.h"

#include "KadlemorVersion.h"

namespace kadlemor {
namespace {

// What an option word asks for; badOption for one the program does not know.
Request optionRequest(std::string_view word) {
    if (word == "-h") {
        return Request::help;
    }
    if (word == "-V") {
        return Request::version;
    }
    if (word.starts_with("--")) {
        // What follows the dashes is tested as a prefix of each full name, so "--he" gives help
        // and "--vers" gives version. The two names differ in their first letter, so no prefix
        // fits both and the order of the tests does not matter. Another option with the same first
        // letter would need a check for ambiguity.
        std::string_view name = word.substr(2);
        // Neither option takes a value, so "--help=x" is not --help.
        if (!name.empty() && name.find('=') == std::string_view::npos) {
            if (std::string_view("help").starts_with(name)) {
                return Request::help;
            }
            if (std::string_view("version").starts_with(name)) {
                return Request::version;
            }
        }
    }
    // The short options match only as whole words, so "-hV" ends here, as do "-x" and "--helpx".
    return Request::badOption;
}

// The length of the valid UTF-8 sequence at the start of `text`, 0 where
// there is none (a stray byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// The character of a valid UTF-8 sequence of `length` bytes.
char32_t decoded(std::string_view text, std::size_t length) {
    constexpr unsigned char leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<unsigned char>(text[0]) & leadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
    }
    return c;
}

// The controls a terminal acts on without showing them: the C1 controls,
// and the format controls that hide text or turn its direction round, so
// that a word could make the rest of its line read backwards.
bool invisibleControl(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// A word from the command line as it may stand in one line of a message,
// with nothing in it a terminal would take as a control: C0 bytes, DEL, the
// C1 controls (U+0080 to U+009F, and the bytes 0x80 to 0x9F outside valid
// UTF-8, which 8-bit terminals take as controls themselves), the invisible
// format controls and invalid UTF-8 show as \xHH for each byte, and a
// backslash as \\, so the word can still be told.
std::string printable(std::string_view word) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string out;
    const auto escape = [&](unsigned char byte) {
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 0x0F];
    };
    while (!word.empty()) {
        const auto byte = static_cast<unsigned char>(word.front());
        if (byte == '\\') {
            out += "\\\\";
            word.remove_prefix(1);
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += word.front();
            word.remove_prefix(1);
        } else if (byte < 0x80) {
            escape(byte);
            word.remove_prefix(1);
        } else {
            const std::size_t length = utf8Length(word);
            const bool control = length != 0 && invisibleControl(decoded(word, length));
            const std::size_t taken = length == 0 ? 1 : length;
            for (std::size_t i = 0; i < taken; ++i) {
                if (length == 0 || control) {
                    escape(static_cast<unsigned char>(word[i]));
                } else {
                    out += word[i];
                }
            }
            word.remove_prefix(taken);
        }
    }
    return out;
}

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> words) {
    bool optionsEnded = false;
    bool haveOperand = false;
    std::string_view firstOperand;
    // Word 0 is the program name; an empty span skips the loop too and gives the default request,
    // run.
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string_view word = words[i] != nullptr ? words[i] : "";
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is too short to be an option and counts as an operand, as does any word after
        // "--", even a second "--".
        if (!optionsEnded && word.size() > 1 && word.front() == '-') {
            Request request = optionRequest(word);
            CommandLine line{request, {}};
            if (request == Request::badOption) {
                line.offending = word;
            }
            return line;
        }
        // The first operand is kept but not yet reported, since in "foo -h" the later option still
        // wins. The flag is separate from the text because an empty word is an operand too.
        if (!haveOperand) {
            haveOperand = true;
            firstOperand = word;
        }
    }
    if (haveOperand) {
        return {Request::badArgument, std::string(firstOperand)};
    }
    return {};
}

std::string helpText() {
    return "Pouziti: kadlemor [VOLBA]\n"
           "Ohodnoti pouzitelnost osobniho pocitace podle odpovedi na 25 otazek o jeho\n"
           "vybaveni a vysledek ukaze vedle hodnotici tabulky. Dialog bezi na terminalu\n"
           "(/dev/tty), ne na standardnim vstupu a vystupu. Program nebere argumenty.\n"
           "\n"
           "Volby:\n"
           "  -h, --help         vypise tuto napovedu a skonci\n"
           "  -V, --version      vypise verzi programu a licenci a skonci\n"
           "  --                 ukonci volby\n"
           "\n"
           "Klavesy pri psani odpovedi:\n"
           "  Enter              ukonci napsanou odpoved\n"
           "  Backspace, Ctrl-S  smaze posledni napsany znak\n"
           "  Esc, Ctrl-A        smaze celou napsanou odpoved\n"
           "  Ctrl-D             vrati jeden znak predchoziho radku\n"
           "  Ctrl-F             vrati zbytek predchoziho radku\n"
           "  Ctrl-C             ihned ukonci program (navratovy kod 255)\n"
           "\n"
           "Vysledek testu (na pozadani na konci testu):\n"
           "  vysledek.txt       soubor v aktualnim adresari (kodova stranka 437, CR LF)\n"
           "  tisk               na tiskarnu /dev/lp0, jinak pres tiskovou frontu\n"
           "                     prikazem 'lp -o raw'\n"
           "\n"
           "Prostredi:\n"
           "  NO_COLOR           neprazdna hodnota: zadne barvy ani blikani\n"
           "  TERM=dumb          terminal bez ridicich sekvenci: program zadnou neposle\n"
           "  LC_ALL, LC_CTYPE, LANG\n"
           "                     znakova sada UTF-8: ramecky ze znaku Unicode,\n"
           "                     jinak ze znaku ASCII\n"
           "\n"
           "Navratove kody:\n"
           "  0                  normalni konec\n"
           "  1                  chybi terminal nebo selhalo spusteni (napr. malo pameti)\n"
           "  2                  chybne pouziti (neznama volba, nadbytecny argument)\n"
           "  255                stisk Ctrl-C\n"
           "  128+n              ukonceni signalem cislo n (129 zaveseni terminalu)\n"
           "\n"
           "Uplny navod: man kadlemor\n";
}

std::string versionText() {
    std::string text = "kadlemor ";
    text += programVersion;
    text += "\n"
            "Copyright (c) 2026 the kadlemor authors\n"
            "Licence MIT: kazdy smi program bezplatne pouzivat, kopirovat, menit, sirit\n"
            "i prodavat, pokud zachova tuto poznamku o autorskych pravech a licenci.\n"
            "Program se poskytuje bez jakekoli zaruky. Uplne zneni licence je v souboru\n"
            "LICENSE ve zdrojovem kodu programu.\n";
    return text;
}

std::string usageError(const CommandLine& line) {
    std::string text =
        line.request == Request::badOption ? "neznama volba '" : "nadbytecny argument '";
    text += printable(line.offending);
    text += "' (zkuste 'kadlemor --help')";
    return text;
}

std::optional<int> answerWithoutRun(const CommandLine& line, int (*print)(std::string_view),
                                    void (*tell)(std::string_view)) {
    switch (line.request) {
    case Request::help:
        return print(helpText());
    case Request::version:
        return print(versionText());
    case Request::badOption:
    case Request::badArgument:
        tell(usageError(line));
        return 2;
    case Request::run:
        break;
    }
    return std::nullopt;
}

}  // namespace kadlemor
