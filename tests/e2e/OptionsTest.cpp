// The command line, with no terminal at all: help and version on standard
// output, every other word refused on standard error with status 2, and in
// no case a dialogue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

const std::string helpText =
    "Pouziti: kadlemor [VOLBA]\n"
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

// The credit line of the intro grants no rights; the version states the
// licence instead.
const std::string versionText =
    "kadlemor 0.27\n"
    "Copyright (c) 2026 the kadlemor authors\n"
    "Licence MIT: kazdy smi program bezplatne pouzivat, kopirovat, menit, sirit\n"
    "i prodavat, pokud zachova tuto poznamku o autorskych pravech a licenci.\n"
    "Program se poskytuje bez jakekoli zaruky. Uplne zneni licence je v souboru\n"
    "LICENSE ve zdrojovem kodu programu.\n";

// Run without a terminal, the words are answered at once: this status and
// these two streams.
void expectAnsweredAtOnce(const std::vector<std::string>& args, int code, const std::string& standardOutput,
                          const std::string& standardError) {
    // The callers loop over their cases, so a failure below would carry the same line number for
    // each of them; the trace adds the words that were being tried.
    SCOPED_TRACE(::testing::PrintToString(args));
    DetachedRun run = runWithoutTerminal({}, args);
    // A failed ASSERT leaves only this helper: the status and streams of an unfinished run are not
    // compared, and the caller's loop goes on with its next case.
    ASSERT_TRUE(run.finished) << "waited for a terminal";
    // Checked apart from the code, so that an end by a signal is reported as such, with its
    // description.
    EXPECT_TRUE(run.status.exited) << run.status.describe();
    EXPECT_EQ(run.status.code, code);
    EXPECT_EQ(run.standardOutput, standardOutput);
    EXPECT_EQ(run.standardError, standardError);
}

// Only the words and the expected output differ between the cases; status 0 and an empty standard
// error are common to them and stand in the loop.
struct Answered {
    std::vector<std::string> args;
    std::string standardOutput;
};

TEST(Options, HelpAndVersionGoToStandardOutputWithStatusZero) {
    // Words are taken from left to right: in "-V -x" the version is answered before the unknown
    // option counts, while "-x --help" in the next test is refused for its first word.
    const std::vector<Answered> cases = {
        {{"--help"}, helpText},
        {{"-h"}, helpText},
        {{"--he"}, helpText},          // a long option shortened, as getopt allows
        {{"--version"}, versionText},
        {{"-V"}, versionText},
        {{"--v"}, versionText},
        {{"--help", "--version"}, helpText},  // the first option decides
        {{"-V", "-x"}, versionText},
        {{"soubor", "--help"}, helpText},      // options before "--" count wherever they stand
    };
    for (const Answered& c : cases) {
        expectAnsweredAtOnce(c.args, 0, c.standardOutput, "");
    }
}

TEST(Options, EveryOtherWordIsOneLineOnStandardErrorWithStatusTwo) {
    struct Refused {
        std::vector<std::string> args;
        std::string standardError;
    };
    const std::vector<Refused> cases = {
        {{"-x"}, "kadlemor: neznama volba '-x' (zkuste 'kadlemor --help')\n"},
        {{"--colour"}, "kadlemor: neznama volba '--colour' (zkuste 'kadlemor --help')\n"},
        {{"--help=yes"}, "kadlemor: neznama volba '--help=yes' (zkuste 'kadlemor --help')\n"},
        {{"-hV"}, "kadlemor: neznama volba '-hV' (zkuste 'kadlemor --help')\n"},
        {{"-x", "--help"}, "kadlemor: neznama volba '-x' (zkuste 'kadlemor --help')\n"},
        {{"vysledek.txt"},
         "kadlemor: nadbytecny argument 'vysledek.txt' (zkuste 'kadlemor --help')\n"},
        {{"-"}, "kadlemor: nadbytecny argument '-' (zkuste 'kadlemor --help')\n"},
        {{"a", "b"}, "kadlemor: nadbytecny argument 'a' (zkuste 'kadlemor --help')\n"},
        // "--" ends the options; what follows is an argument, still refused.
        {{"--", "--help"}, "kadlemor: nadbytecny argument '--help' (zkuste 'kadlemor --help')\n"},
        {{"--", "-x"}, "kadlemor: nadbytecny argument '-x' (zkuste 'kadlemor --help')\n"},
        // A line end in the word must not split the message.
        {{"two\nlines"},
         "kadlemor: nadbytecny argument 'two\\x0Alines' (zkuste 'kadlemor --help')\n"},
        // A blank is no control byte; DEL is.
        {{"a b\x7f"}, "kadlemor: nadbytecny argument 'a b\\x7F' (zkuste 'kadlemor --help')\n"},
        // A word of thousands of bytes still comes out whole on one line.
        {{std::string(3000, 'w')},
         "kadlemor: nadbytecny argument '" + std::string(3000, 'w') + "' (zkuste 'kadlemor --help')\n"},
    };
    for (const Refused& c : cases) {
        expectAnsweredAtOnce(c.args, 2, "", c.standardError);
    }
}

// Nothing of the word reaches the user's terminal as a control: C0, DEL,
// the C1 controls (UTF-8 or single bytes), the invisible format controls
// and broken UTF-8 show as \xHH, a backslash doubled so they can be told
// apart; valid UTF-8 stays as it is, even where one of its bytes is 0x9B.
TEST(Options, WordsFromOutsideShowEveryControlEscaped) {
    struct Word {
        std::string word;
        std::string shown;
    };
    const std::vector<Word> cases = {
        {"-\xC2\x9B" "2J", "-\\xC2\\x9B2J"},           // U+009B, CSI on the Linux console
        {"-\xC2\x85x", "-\\xC2\\x85x"},                // U+0085, the C1 line end
        {"-\x9B" "2J", "-\\x9B2J"},                    // the byte CSI of an 8-bit terminal
        {"-x\x1B[31m", "-x\\x1B[31m"},
        {"-x\x7F\x01\t", "-x\\x7F\\x01\\x09"},
        {"-\xFF\xC3", "-\\xFF\\xC3"},                  // no UTF-8; a lead byte cut off
        {"-\xC0\xAF", "-\\xC0\\xAF"},                  // an overlong '/'
        {"-\xE0\x9F\xBF\xE0\xA0\x80", "-\\xE0\\x9F\\xBF\xE0\xA0\x80"},  // overlong U+07FF; U+0800, the first of three bytes
        {"-\xC3\x7F\x16", "-\\xC3\\x7F\\x16"},          // a lead byte before DEL, not a pair
        {"-\xED\xA0\x80", "-\\xED\\xA0\\x80"},         // a surrogate
        {"-\xF4\x90\x80\x80", "-\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
        {"-p\xC5\x99\xC3\xADli\xC5\xA1", "-p\xC5\x99\xC3\xADli\xC5\xA1"},  // "příliš"
        {"-\xC4\x9B\xC2\xA0\xF0\x9F\x96\xA8", "-\xC4\x9B\xC2\xA0\xF0\x9F\x96\xA8"},  // ě, no-break space, a printer
        {"-a\\x1B", "-a\\\\x1B"},
        // The format controls that hide text or turn it round, at each
        // range's ends; their neighbours show as they are.
        {"--\xE2\x80\xAEtxt.exe", "--\\xE2\\x80\\xAEtxt.exe"},  // U+202E, right-to-left override
        {"-\xE2\x80\x8B\xE2\x80\x8F", "-\\xE2\\x80\\x8B\\xE2\\x80\\x8F"},  // U+200B, U+200F
        {"-\xE2\x80\xAA", "-\\xE2\\x80\\xAA"},                  // U+202A
        {"-\xE2\x81\xA6\xE2\x81\xA9", "-\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},  // U+2066, U+2069
        {"-\xEF\xBB\xBFx", "-\\xEF\\xBB\\xBFx"},                // U+FEFF
        {"-\xE2\x80\x8A\xE2\x80\x90\xE2\x80\xA9\xE2\x80\xAF",
         "-\xE2\x80\x8A\xE2\x80\x90\xE2\x80\xA9\xE2\x80\xAF"},  // U+200A, U+2010, U+2029, U+202F
        {"-\xE2\x81\xA5\xE2\x81\xAA\xEF\xBB\xBE", "-\xE2\x81\xA5\xE2\x81\xAA\xEF\xBB\xBE"},  // U+2065, U+206A, U+FEFE
    };
    for (const Word& c : cases) {
        expectAnsweredAtOnce({c.word}, 2, "",
                             "kadlemor: neznama volba '" + c.shown + "' (zkuste 'kadlemor --help')\n");
    }
    expectAnsweredAtOnce({"\x1B]0;owned\x07"}, 2, "",
                         "kadlemor: nadbytecny argument '\\x1B]0;owned\\x07' (zkuste 'kadlemor --help')\n");
}

TEST(Options, DoubleDashAloneIsNoArgumentAndTheDialogueNeedsItsTerminal) {
    // Nothing after "--": a plain start, which without a terminal ends with
    // the terminal's own message, not a usage error.
    DetachedRun run = runWithoutTerminal({}, {"--"});
    ASSERT_TRUE(run.finished);
    // Status 1 tells the missing terminal apart from a usage error, which would give 2.
    EXPECT_EQ(run.status.code, 1) << run.status.describe();
    EXPECT_EQ(run.standardOutput, "");
    // With start position 0, rfind can match only at the very beginning, so this is a prefix test;
    // the reason inside the parentheses is left open and printed on failure.
    EXPECT_EQ(run.standardError.rfind("kadlemor: program potrebuje terminal (", 0), 0u)
        << run.standardError;
}

TEST(Options, HelpThatCannotBeWrittenIsToldWithStatusOne) {
    // The word after the script becomes the shell's $0, so the program's path needs no quoting
    // inside the script text. Only standard output is redirected: /dev/full fails each write with
    // ENOSPC, while the message still arrives on standard error.
    DetachedRun run =
        runWithoutTerminal("/bin/sh", {"-c", "\"$0\" --help >/dev/full", kadlemorBinary()});
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.status.exited) << run.status.describe();
    // The shell ends with the status of its last command, so this 1 is the program's own.
    EXPECT_EQ(run.status.code, 1);
    EXPECT_EQ(run.standardError,
              "kadlemor: chyba zapisu na standardni vystup (No space left on device)\n");
}

TEST(Options, WithATerminalTheyStillAnswerWithoutADialogue) {
    SpawnOptions options;
    options.args = {"--version"};
    PtySession s(options);
    auto status = s.waitExit();
    ASSERT_TRUE(status) << "the dialogue started";
    EXPECT_EQ(status->shellStatus(), 0) << status->describe();
    // Not a byte of the dialogue: no start-up query, no mode switch.
    // The terminal's own output processing turns each line end into CR LF.
    std::string onTerminal;
    for (char c : versionText) {
        onTerminal += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(s.output(), onTerminal);
    EXPECT_EQ(s.termiosDifference(), "");
}

}  // namespace
}  // namespace kadlemor::e2e
