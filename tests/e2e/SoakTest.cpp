// Thousands of random keys into the real binary: printable text, control
// keys, escape sequences (known, unknown, and terminal replies arriving late),
// valid and invalid UTF-8. Then the run is finished with plain answers and
// must end normally with the terminal as it was found.
//
// The random keys never contain a, A, n or N, so they can answer menus and
// entries but never a yes/no question or an offer: the junk cannot reach the
// final screen, ask for a printout, or end the run. Between blocks the test
// answers a yes/no question that holds the dialogue up, so the junk reaches
// the later questions too.

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

class JunkKeys {
public:
    explicit JunkKeys(std::uint32_t seed) : random_(seed) {}

    // One key's bytes; an empty result stands for a lone Esc.
    std::string next() {
        switch (pick({50, 6, 5, 1, 6, 7, 3, 3, 1})) {
            case 0: return std::string(1, printable());
            case 1: return "\r";
            case 2: return pick({1, 1}) == 0 ? "\x7f" : "\x08";
            case 3: return {};
            case 4: return std::string(1, control());
            case 5: return sequences_[below(sizeof sequences_ / sizeof sequences_[0])];
            case 6: return invalidUtf8_[below(sizeof invalidUtf8_ / sizeof invalidUtf8_[0])];
            case 7: return validUtf8_[below(sizeof validUtf8_ / sizeof validUtf8_[0])];
            default: {
                std::string longLine;
                for (int i = 0; i < 140; ++i) {
                    longLine += printable();
                }
                return longLine;
            }
        }
    }

private:
    std::size_t below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }
    std::size_t pick(std::initializer_list<double> weights) {
        std::discrete_distribution<std::size_t> d(weights);
        return d(random_);
    }
    char printable() {
        static constexpr std::string_view alphabet =
            "0123456789012345678901234567890123456789 +-$.,eE"
            "bcdfghijklmopqrstuvwxyzBCDFGHIJKLMOPQRSTUVWXYZ!\"#%&'()*/:;<=>?@[\\]^_`{|}~";
        return alphabet[below(alphabet.size())];
    }
    char control() {
        // Every control byte but Ctrl-C (the break key), Enter and Esc.
        static constexpr char controls[] = {0,  1,  2,  4,  5,  6,  7,  9,  10, 11, 12, 14, 15, 16,
                                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31};
        return controls[below(sizeof controls)];
    }

    std::mt19937 random_;
    static constexpr const char* sequences_[] = {
        "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1bOA", "\x1bOD", "\x1b[H", "\x1b[F",
        "\x1bOH", "\x1b[1~", "\x1b[4~", "\x1b[2~", "\x1b[3~", "\x1b[5~", "\x1b[6~",
        "\x1bOP", "\x1bOS", "\x1b[15~", "\x1b[24~", "\x1b[1;5C", "\x1b[1;2A", "\x1b[3;3~",
        "\x1b[99~", "\x1b[200~", "\x1b[201~", "\x1b[?1;2c", "\x1b[12;40R", "\x1b[M !!",
        "\x1bx", "\x1b\x35", "\x1b\x1b[A", "\x1b[", "\x1bO", "\x1b[1;"};
    static constexpr const char* invalidUtf8_[] = {
        "\xff", "\x80", "\xc3", "\xe2\x95", "\xed\xa0\x80", "\xf8\x88\x80\x80\x80", "\xc0\xaf",
        "\xfe\xfe"};
    static constexpr const char* validUtf8_[] = {"\xc3\xa9", "\xe2\x95\x94", "\xc3\x9f",
                                                 "\xe2\x82\xac", "\xc5\x99", "\xc2\xa0"};
};

// The prompt the program waits at, if any: the cursor behind it, nothing typed.
std::string_view waitingPrompt(const PtySession& s) {
    for (const QuestionFacts& q : questions) {
        if (atPrompt(s, q.prompt)) {
            return q.prompt;
        }
    }
    for (std::string_view offer : {fileOffer, printOffer}) {
        if (atPrompt(s, offer)) {
            return offer;
        }
    }
    return {};
}

bool wantsLetter(std::string_view prompt) {
    return prompt == question(8).prompt || prompt == question(13).prompt ||
           prompt == fileOffer || prompt == printOffer;
}

// Clears a half-typed line with a lone Esc.
void escape(PtySession& s) {
    s.type("\x1b");
    s.pause(150ms);
}

struct SoakCase {
    std::uint32_t seed;
    const char* locale;
};

void PrintTo(const SoakCase& c, std::ostream* out) { *out << "seed " << c.seed << ", " << c.locale; }

class Soak : public ::testing::TestWithParam<SoakCase> {};

TEST_P(Soak, RandomKeysThenAnswersEndNormally) {
    SpawnOptions options;
    options.locale = GetParam().locale;
    PtySession s(options);
    ASSERT_TRUE(s.waitForText("pro zacatek testu")) << dump(s);

    JunkKeys junk(GetParam().seed);
    constexpr int blocks = 8;
    constexpr int keysPerBlock = 400;
    for (int block = 0; block < blocks; ++block) {
        std::string pending;
        for (int k = 0; k < keysPerBlock; ++k) {
            std::string key = junk.next();
            if (key.empty()) {
                s.type(pending);
                pending.clear();
                escape(s);
                continue;
            }
            pending += key;
        }
        s.type(pending);
        s.settle(200ms);
        ASSERT_FALSE(s.waitExit(0ms)) << "ended during the junk" << dump(s);
        escape(s);
        if (wantsLetter(waitingPrompt(s))) {
            s.type("n\r");
        }
    }

    // Plain answers until the final screen: 1 for menus and entries, N for
    // the yes/no questions and the offers. Where no prompt shows (a yes/no
    // answer of Enter alone waits for one more line), any line will do.
    escape(s);
    bool finalShown = false;
    int withoutPrompt = 0;
    for (int line = 0; line < 200 && !finalShown; ++line) {
        std::string_view prompt;
        s.waitFor(
            [&] {
                finalShown = s.screenText().find(finalPrompt) != std::string::npos;
                prompt = waitingPrompt(s);
                return finalShown || !prompt.empty();
            },
            3s);
        if (!finalShown) {
            withoutPrompt = prompt.empty() ? withoutPrompt + 1 : 0;
            ASSERT_LT(withoutPrompt, 3) << "no prompt for three lines" << dump(s);
            s.type(wantsLetter(prompt) ? "n\r" : "1\r");
            // The echo first, so the same prompt is not taken for the next.
            if (!prompt.empty()) {
                ASSERT_TRUE(s.waitFor([&] { return !atPrompt(s, prompt); })) << dump(s);
            }
        }
    }
    ASSERT_TRUE(finalShown) << dump(s);
    s.settle(200ms);
    ASSERT_FALSE(s.waitExit(0ms)) << "ended before the final key" << dump(s);
    s.type("\r");
    auto status = s.waitExit();
    ASSERT_TRUE(status) << dump(s);
    EXPECT_TRUE(status->exited) << status->describe();
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(s.termiosDifference(), "");
    EXPECT_FALSE(fileExists(s.workDir() + "/vysledek.txt"));
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak,
                         ::testing::Values(SoakCase{20261222, "C.UTF-8"}, SoakCase{437, "C"}),
                         [](const auto& info) {
                             return std::string(info.param.locale[1] == '.' ? "Utf8" : "C") +
                                    std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace kadlemor::e2e
