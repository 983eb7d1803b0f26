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
    return Request::badOption;
}

// A word from the command line as it may stand in one line of a message:
// control bytes (a line end among them) become '?'.
std::string printable(std::string_view word) {
    std::string out(word);
    for (char& c : out) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            c = '?';
        }
    }
    return out;
}

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> words) {
    bool optionsEnded = false;
    bool haveOperand = false;
    std::string_view firstOperand;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string_view word = words[i] != nullptr ? words[i] : "";
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && word.size() > 1 && word.front() == '-') {
            Request request = optionRequest(word);
            CommandLine line{request, {}};
            if (request == Request::badOption) {
                line.offending = word;
            }
            return line;
        }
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

}  // namespace kadlemor
