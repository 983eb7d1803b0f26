#include "console/KeyDecoder.h"
#include "support/ColourText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kadlemor {
namespace {

using testing::hexChannel;

using Millis = KeyDecoder::Millis;

// Events as text: "97" a key with code 97, "0:72" a two-part key, "CPR12;34"
// a cursor report (row;column), "DA" the device attributes reply,
// "BGff/ff/ff" the background colour.
std::string describe(const std::vector<InputEvent>& events) {
    std::string text;
    for (const InputEvent& e : events) {
        if (!text.empty()) {
            text += ' ';
        }
        switch (e.kind) {
        case InputEvent::Kind::key:
            text += std::to_string(e.key.code);
            if (e.key.code == 0) {
                text += ':' + std::to_string(e.key.scan);
            }
            break;
        case InputEvent::Kind::cursorReport:
            text += "CPR" + std::to_string(e.position.row) + ';' + std::to_string(e.position.column);
            break;
        case InputEvent::Kind::deviceAttributes:
            text += "DA";
            break;
        case InputEvent::Kind::backgroundColour:
            text += "BG" + hexChannel(e.colour.red) + '/' + hexChannel(e.colour.green) + '/' +
                    hexChannel(e.colour.blue);
            break;
        }
    }
    return text;
}

// The events a decoder gives, in order.
class EventLog final : public InputSink {
public:
    void take(const InputEvent& event) override { events.push_back(event); }
    std::vector<InputEvent> events;
};

// A decoder fed by a test: pieces of input at given times, queries and
// timeouts in between, and the events they gave.
class Script {
public:
    explicit Script(bool utf8 = true) : decoder_(utf8) {}

    Script& at(Millis now, std::string_view bytes) {
        for (char c : bytes) {
            decoder_.feed(static_cast<std::uint8_t>(c), now, out_);
        }
        return *this;
    }
    // The bytes as one read, all arriving at `now`.
    Script& read(Millis now, std::string_view bytes) {
        decoder_.feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, now, out_);
        return *this;
    }
    Script& ask(Millis now, bool background = false) {
        decoder_.expectReplies(now, background);
        return *this;
    }
    // A query at 0.
    Script& ask() {
        decoder_.expectReplies(0, false);
        return *this;
    }
    Script& wait(Millis now) {
        decoder_.timeout(now, out_);
        return *this;
    }
    Script& reset() {
        decoder_.reset();
        return *this;
    }
    // The events so far, taken.
    std::string events() {
        std::string text = describe(out_.events);
        out_.events.clear();
        return text;
    }
    const KeyDecoder& decoder() const { return decoder_; }

private:
    KeyDecoder decoder_;
    EventLog out_;
};

// All bytes at once, then enough time for anything pending to settle.
std::string decode(std::string_view bytes, bool utf8 = true) {
    Script script(utf8);
    script.at(0, bytes).wait(1000);
    EXPECT_FALSE(script.decoder().deadline()) << "after " << ::testing::PrintToString(std::string(bytes));
    return script.events();
}

struct Case {
    const char* bytes;
    const char* events;
};

void expectCases(std::initializer_list<Case> cases, bool utf8 = true) {
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes, utf8), c.events) << "bytes: " << ::testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyDecoder, SingleBytes) {
    expectCases({
        {"\r", "13"},
        {"\x7f", "8"},
        {"\b", "8"},
        {"a Z~", "97 32 90 126"},
        {"\t\x01\x04\x06\x13\x11\x1a\x1c", "9 1 4 6 19 17 26 28"},
        {"\n", "10"},
    });
    // NUL is what the terminal sends for Ctrl+2, a two-part key on the PC.
    EXPECT_EQ(decode(std::string_view("\0", 1)), "0:3");
}

TEST(KeyDecoder, CursorAndEditingKeys) {
    expectCases({
        // xterm normal and application mode, with and without modifiers
        {"\x1b[A\x1b[B\x1b[C\x1b[D", "0:72 0:80 0:77 0:75"},
        {"\x1bOA\x1bOB\x1bOC\x1bOD", "0:72 0:80 0:77 0:75"},
        {"\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1b[1;8D", "0:72 0:80 0:77 0:75"},
        {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1;5H", "0:71 0:79 0:71 0:79 0:71"},
        // vt220 and Linux console
        {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~", "0:71 0:82 0:83 0:79 0:73 0:81"},
        {"\x1b[3;5~\x1b[5;2~\x1b[2;3~", "0:83 0:73 0:82"},
        // rxvt: Home/End as 7 and 8, modifiers in the final byte, lower-case arrows
        {"\x1b[7~\x1b[8~\x1b[3^\x1b[5$\x1b[2@", "0:71 0:79 0:83 0:73 0:82"},
        {"\x1b[a\x1b[d\x1bOb\x1bOc", "0:72 0:75 0:80 0:77"},
        {"\x1b[Z", "0:15"},
    });
}

TEST(KeyDecoder, FunctionKeys) {
    expectCases({
        {"\x1bOP\x1bOQ\x1bOR\x1bOS", "0:59 0:60 0:61 0:62"},
        {"\x1b[1;2P\x1b[1;5Q\x1b[1;5R\x1b[1;3S\x1bO5P", "0:59 0:60 0:61 0:62 0:59"},
        {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", "0:59 0:60 0:61 0:62 0:63"},
        {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "0:64 0:65 0:66 0:67 0:68"},
        {"\x1b[23~\x1b[24~\x1b[24;5~\x1b[15;2~", "0:133 0:134 0:134 0:63"},
        {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "0:59 0:60 0:61 0:62 0:63"},
        {"\x1b[11^\x1b[21$", "0:59 0:68"},
    });
}

TEST(KeyDecoder, KeypadInApplicationModeTypesItsCharacters) {
    expectCases({
        {"\x1bOM\x1bOp\x1bOy\x1bOk\x1bOn", "13 48 57 43 46"},
        {"\x1bOX\x1bOj\x1bOl\x1bOm\x1bOo", "61 42 44 45 47"},
        {"\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx", "49 50 51 52 53 54 55 56"},
    });
}

// Every printable character behind ESC: the scan code of its key on a PC's
// US keyboard, where the keys of a row have consecutive codes. The shifted
// character and the capital share their key's code.
TEST(KeyDecoder, AltWithEveryPrintableCharacterIsItsKeysScanCode) {
    struct Row {
        std::string_view keys;
        int first;
    };
    const Row rows[] = {
        {"qwertyuiop[]", 16}, {"QWERTYUIOP{}", 16}, {"asdfghjkl;'`", 30}, {"ASDFGHJKL:\"~", 30},
        {"zxcvbnm,./", 44},   {"ZXCVBNM<>?", 44},   {"1234567890-=", 120}, {"!@#$%^&*()_+", 120},
        {"\\", 43},          {"|", 43},            {" ", 57},
    };
    int seen = 0;
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.keys.size(); ++i) {
            const std::string bytes = std::string("\x1b") + row.keys[i];
            EXPECT_EQ(decode(bytes), "0:" + std::to_string(row.first + static_cast<int>(i)))
                << "Alt+" << row.keys[i];
            ++seen;
        }
    }
    EXPECT_EQ(seen, 0x7F - 0x20) << "a printable character is missing from the rows";
}

TEST(KeyDecoder, AltKeysBecomeTheirPcScanCodes) {
    expectCases({
        {"\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm", "0:16 0:25 0:30 0:38 0:44 0:50"},
        {"\x1bQ\x1bM", "0:16 0:50"},
        {"\x1b" "1\x1b" "9\x1b" "0\x1b-\x1b=", "0:120 0:128 0:129 0:130 0:131"},
        {"\x1b!\x1b)\x1b_\x1b+", "0:120 0:129 0:130 0:131"},
        {"\x1b,\x1b.\x1b/\x1b;\x1b'\x1b`\x1b\\\x1b]", "0:51 0:52 0:53 0:39 0:40 0:41 0:43 0:27"},
        {"\x1b ", "0:57"},
        // ESC [ and ESC O alone are Alt+[ and Alt+O once the time is up
        {"\x1b[", "0:26"},
        {"\x1bO", "0:24"},
    });
}

// rxvt and PuTTY send Alt with a cursor or function key as ESC before its
// sequence: one key, never an Esc that would erase the typed line.
TEST(KeyDecoder, EscBeforeAKeySequenceIsThatKeyWithAlt) {
    expectCases({
        {"\x1b\x1b[A\x1b\x1b[B\x1b\x1b[D\x1b\x1b[C", "0:152 0:160 0:155 0:157"},
        {"\x1b\x1bOA\x1b\x1bOD\x1b\x1b[1;5B", "0:152 0:155 0:160"},
        {"\x1b\x1b[1~\x1b\x1b[4~\x1b\x1b[7~\x1b\x1b[8^\x1b\x1b[H\x1b\x1bOF", "0:151 0:159 0:151 0:159 0:151 0:159"},
        {"\x1b\x1b[5~\x1b\x1b[6~\x1b\x1b[2~\x1b\x1b[3~\x1b\x1b[3$", "0:153 0:161 0:162 0:163 0:163"},
        {"\x1b\x1bOP\x1b\x1bOS\x1b\x1b[11~\x1b\x1b[15~\x1b\x1b[17~\x1b\x1b[21~", "0:104 0:107 0:104 0:108 0:109 0:113"},
        {"\x1b\x1b[23~\x1b\x1b[24~\x1b\x1b[[A\x1b\x1b[[E", "0:139 0:140 0:104 0:108"},
        {"\x1b\x1bOQ\x1b\x1bOR\x1b\x1b[18~\x1b\x1b[19~\x1b\x1b[20~", "0:105 0:106 0:110 0:111 0:112"},
        // Keys the PC has no Alt code for stay themselves.
        {"\x1b\x1b[Z\x1b\x1bOp", "0:15 48"},
        // Anything else keeps the first ESC as Esc.
        {"\x1b\x1b\x1b[A", "27 0:152"},
        {"\x1b\x1b[99~\x1b\x1b[12\r", "27 27 13"},
        {"\x1b\x1b[1\x1b[A", "27 0:72"},
        {"\x1b\x1b[", "27 0:26"},
        {"\x1b\x1bO", "27 0:24"},
        {"\x1b\x1b[[Z\x1b\x1b[[", "27 27"},
    });
    // Only within the Esc timeout; and a reply behind an Esc is no key.
    Script script;
    script.at(0, "\x1b").at(50, "\x1b[A").ask().at(60, "\x1b\x1b[5;9R\x1b\x1b[?62c");
    EXPECT_EQ(script.events(), "27 0:72 27 CPR5;9 27 DA");
}

TEST(KeyDecoder, EscAloneSettlesAfterFiftyMilliseconds) {
    Script script;
    script.at(1000, "\x1b");
    ASSERT_TRUE(script.decoder().deadline().has_value());
    EXPECT_EQ(*script.decoder().deadline(), 1050);
    EXPECT_EQ(script.wait(1049).events(), "");
    EXPECT_EQ(script.wait(1050).events(), "27");
    EXPECT_FALSE(script.decoder().deadline().has_value());
}

TEST(KeyDecoder, ByteAfterEscCountsByItsArrivalTime) {
    struct Timed {
        Millis second;
        const char* events;
    };
    for (Timed t : {Timed{49, "0:30"}, Timed{50, "27 97"}}) {
        EXPECT_EQ(Script().at(0, "\x1b").at(t.second, "a").events(), t.events) << "a at " << t.second << " ms";
    }
    // The time runs from the last byte of an unfinished sequence.
    EXPECT_EQ(Script().at(0, "\x1b").at(40, "[").at(80, "1").at(129, "~").events(), "0:71");
}

TEST(KeyDecoder, EscBeforeSomethingThatIsNoSequence) {
    expectCases({
        {"\x1b\x1b", "27 27"},
        {"\x1b\x1bx", "27 0:45"},
        {"\x1b\r", "27 13"},
        {"\x1b\x7f", "27 8"},
        {"\x1b\xc3\xa9", "27 130"},
    });
}

TEST(KeyDecoder, UnknownOrBrokenSequencesNeverBecomeText) {
    expectCases({
        {"\x1b[99~a", "97"},
        {"\x1b[1;2;3;4;5zb", "98"},
        {"\x1b[<0;10;5Mc", "99"},        // a mouse report
        {"\x1b[>41;320;0cd", "100"},     // secondary device attributes
        {"\x1b[27;5;9~e", "101"},        // modifyOtherKeys
        {"\x1b[2 qf", "102"},            // with an intermediate byte
        {"\x1b[1 A\x1b[3 ~\x1b[!Ai", "105"},  // ... even before a key's final byte
        {"\x1bOzg", "103"},
        {"\x1b[[Zh", "104"},
        // ESC [ [ ends at any final byte, '@' to '~'.
        {"\x1b[[@\x1b[[~\x1b[[a", ""},
        {"\x1b[12", ""},                 // unfinished, dropped when the time is up
        {"\x1b[1;5", ""},
        {"\x1b[[", ""},
        // A control byte breaks a sequence off and then counts itself; ESC
        // starts the next one.
        {"\x1b[1\r", "13"},
        {"\x1b[1\x1b[A", "0:72"},
        {"\x1bO\x1bOP", "0:59"},
    });
}

// Answers meant for another program, or to a query nobody here sent, are
// swallowed whole: none of their payload may become typed text.
TEST(KeyDecoder, StringsAndOldMouseReportsAreSwallowedWhole) {
    expectCases({
        // OSC up to ST or BEL: colour answers, a title report
        {"\x1b]11;rgb:0000/0000/0000\x1b\\a", "97"},
        {"\x1b]10;rgb:ffff/ffff/ffff\x07" "b", "98"},
        {"\x1b]l kadlemor\x1b\\\x1b]L icon\x07", ""},
        {"\x1b]\x07\x1b]\x1b\\", ""},
        // DCS: a settings answer, a version answer
        {"\x1bP1$r0;1m\x1b\\c", "99"},
        {"\x1bP>|xterm(380)\x1b\\d", "100"},
        // Whatever the payload holds: line ends, control bytes, high bytes
        // (0x9C is no terminator here), an ESC [ that is no sequence.
        {"\x1b]2;a\rb\x01\x7f\x07" "e", "101"},
        {"\x1b]2;\xc3\xa9\x9c\xff\x07" "f", "102"},
        // CAN and SUB abort a string and go with it.
        {"\x1b]11;rgb\x18g", "103"},
        {"\x1bP1$r\x1ah", "104"},
        // Any other ESC cuts it off and begins the next sequence.
        {"\x1b]11;rgb\x1b[A", "0:72"},
        {"\x1bP1$r\x1bq", "0:16"},
        {"\x1b]11;rgb\x1b\x1b[B", "0:160"},
        // Unfinished when the time is up: dropped, ESC and all.
        {"\x1b]11;rgb:00", ""},
        {"\x1bP1$", ""},
        {"\x1b]11;rgb:00\x1b", ""},
        // Bare, they are Alt+] and Alt+P; behind an Esc, the Esc stays.
        {"\x1b]", "0:27"},
        {"\x1bP", "0:25"},
        {"\x1b\x1b]11;x\x07i", "27 105"},
        // X10 mouse: ESC [ M and exactly three bytes of any value.
        {"\x1b[M !!j", "106"},
        {"\x1b[M\xff\xfe\xfdk", "107"},
        {"\x1b[M\x1b\r\x7fl", "108"},
        {"\x1b[M #", ""},
        {"\x1b\x1b[M !!m", "27 109"},
        // With parameters it is a complete CSI (urxvt's mouse form).
        {"\x1b[32;1;1Mn", "110"},
    });
    expectCases({
        {"\x1b]11;rgb:0000/0000/0000\x1b\\a", "97"},
        {"\x1b[M\xff\xfe\xfdk", "107"},
    }, false);
    // However long: nothing of a string is kept.
    EXPECT_EQ(decode("\x1b]11;" + std::string(100000, 'x') + "\x07z"), "122");
}

TEST(KeyDecoder, StringWaitsOnlyTheEscTimeoutForItsRest) {
    EXPECT_EQ(Script().at(0, "\x1b]11;rgb:").at(49, "0000\x07").at(98, "a").events(), "97");
    EXPECT_EQ(Script().at(0, "\x1b[M").at(49, " ").at(98, "!").at(147, "!").at(148, "a").events(), "97");
    // A string that stops short cannot eat the keys typed after it.
    EXPECT_EQ(Script().at(0, "\x1b]11;rgb:").at(50, "x").events(), "120");
    EXPECT_EQ(Script().at(0, "\x1b[M ").at(50, "x").events(), "120");
    // Nor is a string held for an owed answer.
    EXPECT_EQ(Script().ask(0).at(10, "\x1b]11;rgb:").at(60, "x").events(), "120");
}

TEST(KeyDecoder, EveryFinalByteGivesAtMostOneTwoPartKey) {
    const char* parameters[] = {"", "1", "1;5", "5;5", "99", "?1"};
    for (const char* p : parameters) {
        for (int final = 0x40; final <= 0x7E; ++final) {
            for (const char* introducer : {"\x1b[", "\x1bO"}) {
                std::string bytes = std::string(introducer) + p + static_cast<char>(final);
                std::string events = decode(bytes);
                bool keypad = std::string_view(introducer) == "\x1bO" &&
                              (final == 'M' || final == 'X' || (final >= 'j' && final <= 'y'));
                if (events == "DA") {
                    EXPECT_EQ(bytes, "\x1b[?1c");
                } else if (!keypad) {
                    EXPECT_TRUE(events.empty() || (events.rfind("0:", 0) == 0 && events.find(' ') == std::string::npos))
                        << ::testing::PrintToString(bytes) << " gave " << events;
                }
            }
        }
    }
}

TEST(KeyDecoder, RunawaySequenceIsSwallowedToItsEnd) {
    std::string bytes = "\x1b[";
    bytes.append(10000, '1');
    bytes += "~x";
    EXPECT_EQ(decode(bytes), "120");
    // 32 bytes between introducer and final byte are known; from 33 on
    // the sequence is swallowed whatever its end.
    std::string fit;
    for (int i = 0; i < 16; ++i) {
        fit += "1;";
    }
    EXPECT_EQ(decode("\x1b[" + fit + "A"), "0:72");
    EXPECT_EQ(decode("\x1b[" + fit + "1Ax"), "120");
    EXPECT_EQ(decode("\x1bO" + std::string(32, '1') + "P"), "0:59");
    EXPECT_EQ(decode("\x1bO" + std::string(33, '1') + "Px"), "120");
    // ... and a run that never ends is dropped once the time is up.
    EXPECT_EQ(decode("\x1b[" + std::string(500, ';')), "");
}

TEST(KeyDecoder, RepliesAreTheirOwnEvents) {
    Script script;
    script.ask().at(0, "a\x1b[1;5Rb\x1b[?62;22cc");
    EXPECT_EQ(script.events(), "97 CPR1;5 98 DA 99");
    EXPECT_EQ(script.decoder().queriesOwed(), 0u);
    // No query outstanding: this is Ctrl+F3, and a report of a lower row is
    // a late answer that falls away.
    EXPECT_EQ(script.at(0, "\x1b[1;5R\x1b[24;80R\x1b[?62c").events(), "0:61 DA");

    // A long device attributes answer (Windows Terminal's is 33 bytes of
    // parameters) is the sentinel all the same.
    Script longer;
    longer.ask().at(0, "\x1b[?61;4;6;7;14;21;22;23;24;28;32;42;52;100;200;300cz");
    EXPECT_EQ(longer.events(), "DA 122");
    EXPECT_EQ(longer.decoder().queriesOwed(), 0u);

    const Case asked[] = {
        // A terminal without position reports answers only the sentinel,
        // which ends the wait for the report as well.
        {"\x1b[?1;2c\x1b[1;2R", "DA 0:61"},
        // Parameters left out count as 1; the extended form with a page
        // number is a report too, and swallowed once none is expected.
        {"\x1b[R", "CPR1;1"},
        {"\x1b[?7;3;1R\x1b[?7;3;1R", "CPR7;3"},
        {"\x1b[?5;9R", "CPR5;9"},
    };
    for (const Case& c : asked) {
        EXPECT_EQ(Script().ask().at(0, c.bytes).events(), c.events) << ::testing::PrintToString(std::string(c.bytes));
    }
}

// Over a slow link an answer comes in pieces farther apart than the Esc
// timeout, and later than the start-up wait. From the query (at 1000 here)
// until the attributes answer, or 3 s after the query, the pieces are
// joined whatever the gap; keys typed meanwhile keep their order and meaning,
// and a real Esc is settled by the key after it.
TEST(KeyDecoder, OwedAnswerInPiecesIsJoinedWhateverTheGap) {
    struct Piece {
        Millis at;
        const char* bytes;
    };
    struct Timed {
        std::vector<Piece> pieces;
        Millis settledAt;  // timeout is called then
        const char* events;
    };
    const Timed cases[] = {
        {{{1005, "a"}, {1010, "\x1b[25;"}, {1110, "1R\x1b[?62c"}, {1111, "b"}}, 1111, "97 CPR25;1 DA 98"},
        {{{1010, "\x1b"}, {1120, "[25;1R"}, {1125, "\x1b[?6"}, {1190, "2c"}}, 1190, "CPR25;1 DA"},
        // ESC 400 ms after the query, the rest 150 ms later, long after the
        // start-up wait has given up.
        {{{1400, "\x1b"}, {1550, "[24;1R"}, {1560, "\x1b[?1;2c"}}, 1560, "CPR24;1 DA"},
        {{{1005, "a"}, {1400, "\x1b"}, {1550, "[24;1R\x1b"}, {2500, "[?1;2c"}, {2600, "b"}}, 2600,
         "97 CPR24;1 DA 98"},
        {{{1400, "\x1b[2"}, {2500, "4;"}, {3999, "1R"}}, 3999, "CPR24;1"},
        {{{1400, "\x1b["}, {1900, "?"}, {2400, "62c"}}, 2400, "DA"},
        // After the report the attributes are still owed.
        {{{1100, "\x1b[24;1R"}, {1200, "\x1b"}, {1900, "[?62c"}}, 1900, "CPR24;1 DA"},
        // After the attributes answer the usual 50 ms hold again.
        {{{1010, "\x1b[25;1R\x1b[?62c\x1b"}}, 1060, "CPR25;1 DA 27"},
        {{{1010, "\x1b[25;1R\x1b[?62c\x1b[1;"}, {1070, "5R"}}, 1070, "CPR25;1 DA 53 82"},
        // Held at most until the bound, then the usual rule: Esc, Alt+[,
        // dropped.
        {{{1010, "\x1b"}}, 3999, ""},
        {{{1010, "\x1b"}}, 4000, "27"},
        {{{1010, "\x1b[25;"}}, 4000, ""},
        {{{1010, "\x1b["}}, 4000, "0:26"},
        {{{1190, "\x1b[25"}}, 1239, ""},
        {{{1190, "\x1b[25"}}, 3999, ""},
        // After the bound nothing is owed: 50 ms for an ESC, and the report's
        // look-alike is Ctrl+F3 again.
        {{{4100, "\x1b"}}, 4150, "27"},
        {{{4100, "\x1b[1;5R"}}, 4100, "0:61"},
        // A byte no answer goes on with, after the Esc timeout, is a key of
        // its own behind what the pending bytes mean alone.
        {{{1010, "\x1b"}, {1100, "x"}}, 1100, "27 120"},
        {{{1400, "\x1b"}, {2600, "x"}}, 2600, "27 120"},
        {{{1400, "\x1b"}, {2600, "\r"}}, 2600, "27 13"},
        {{{1400, "\x1b"}, {2600, "\x1b"}}, 2600, "27"},
        {{{1400, "\x1b"}, {2600, "\x1b"}}, 4000, "27 27"},
        {{{1400, "\x1b"}, {2600, "\x1b[A"}}, 2600, "27 0:72"},
        {{{1010, "\x1b"}, {1059, "x"}}, 1059, "0:45"},
        {{{1010, "\x1b["}, {1100, "A"}}, 1100, "0:26 65"},
        {{{1010, "\x1b[3"}, {1100, "~"}}, 1100, "126"},
        {{{1010, "\x1b[3"}, {1059, "~"}}, 1059, "0:83"},
        {{{1010, "\x1bO"}, {1100, "P"}}, 1100, "0:24 80"},
        {{{1190, "\x1b[25"}, {1240, "x"}}, 1240, "120"},
    };
    for (const Timed& t : cases) {
        Script script;
        script.ask(1000);
        std::string trace;
        for (const Piece& piece : t.pieces) {
            trace += ::testing::PrintToString(std::string(piece.bytes)) + "@" + std::to_string(piece.at) + " ";
            script.at(piece.at, piece.bytes);
        }
        EXPECT_EQ(script.wait(t.settledAt).events(), t.events) << trace << "settled at " << t.settledAt;
    }
    // The caller is woken when the hold ends: at the bound while owed, 50 ms
    // after the ESC once the attributes have come.
    Script script;
    script.ask(1000).at(1400, "\x1b");
    EXPECT_EQ(script.decoder().deadline(), std::optional<Millis>(4000));
    script.at(1401, "[24;1R\x1b[?62c").at(1500, "\x1b");
    EXPECT_EQ(script.decoder().deadline(), std::optional<Millis>(1550));
    EXPECT_EQ(script.events(), "CPR24;1 DA");
}

// The answer to the background colour query, asked with the start-up query:
// every form terminals send is its colour, and whatever else begins as that
// answer is swallowed whole without a colour. The key after it shows where
// the answer ended.
TEST(KeyDecoder, BackgroundAnswerInEveryFormAndNothingElse) {
    const Case cases[] = {
        // ST or BEL; 1 to 4 hex digits, each channel its own count, any case
        {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\a", "BGffff/ffff/ffff 97"},
        {"\x1b]11;rgb:ffff/ffff/ffff\x07" "a", "BGffff/ffff/ffff 97"},
        {"\x1b]11;rgb:0000/0000/0000\x1b\\a", "BG0000/0000/0000 97"},
        {"\x1b]11;rgb:f/8/0\x07" "a", "BGf/8/0 97"},
        {"\x1b]11;rgb:fe/80/01\x1b\\a", "BGfe/80/01 97"},
        {"\x1b]11;rgb:fff/800/001\x07" "a", "BGfff/800/001 97"},
        {"\x1b]11;rgb:f/80/0000\x1b\\a", "BGf/80/0000 97"},
        {"\x1b]11;rgb:FFFF/AbCd/0eF\x07" "a", "BGffff/abcd/0ef 97"},
        // Malformed: no colour, no keys, the wait for the answer over
        {"\x1b]11;rgb:fffff/ffff/ffff\x07" "a", "97"},
        {"\x1b]11;rgb:/ffff/ffff\x07" "a", "97"},
        {"\x1b]11;rgb:ffff/ffff\x07" "a", "97"},
        {"\x1b]11;rgb:ffff/ffff/ffff/ffff\x07" "a", "97"},
        {"\x1b]11;rgb:ffff/ffff/fffg\x07" "a", "97"},
        {"\x1b]11;rgb:ffff/ffff/ffff \x07" "a", "97"},
        {"\x1b]11;rgba:ffff/ffff/ffff/ffff\x1b\\a", "97"},
        {"\x1b]11;#ffffff\x07" "a", "97"},
        {"\x1b]11;?\x1b\\a", "97"},
        {"\x1b]11;\x07" "a", "97"},
        {"\x1b]11;rgb:\xff\xfe\x01\r/\x7f/0\x07" "a", "97"},
        // Oversized: a valid beginning does not make it one
        {"\x1b]11;rgb:ffff/ffff/ffff0000000000000000\x07" "a", "97"},
        {"\x1b]11;rgb:ffff/ffff/ffff/ffff/ffff/ffff/ffff/ffff\x1b\\a", "97"},
        // Other strings are no answer and leave it expected
        {"\x1b]10;rgb:ffff/ffff/ffff\x07\x1b]11;rgb:0/0/0\x07" "a", "BG0/0/0 97"},
        {"\x1bP11;rgb:ffff/ffff/ffff\x1b\\a", "97"},
        {"\x1b]111;rgb:ffff/ffff/ffff\x07" "a", "97"},
        // One answer per query: a second is a string like any other
        {"\x1b]11;rgb:ffff/ffff/ffff\x07\x1b]11;rgb:0/0/0\x07" "a", "BGffff/ffff/ffff 97"},
        {"\x1b]11;rgb:zz\x07\x1b]11;rgb:0/0/0\x07" "a", "97"},
        // In the order the terminal answers, around the other two
        {"\x1b[12;5R\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b[?62;22c", "CPR12;5 BGffff/ffff/ffff DA"},
        // After the sentinel nothing is owed any more
        {"\x1b[?62c\x1b]11;rgb:ffff/ffff/ffff\x07" "a", "DA 97"},
        // Aborted by CAN, or cut off by ESC: no colour; still expected
        {"\x1b]11;rgb:ffff/ffff/ffff\x18\x1b]11;rgb:1/2/3\x07", "BG1/2/3"},
        {"\x1b]11;rgb:ffff/ffff/ffff\x1b[A", "0:72"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Script().ask(0, true).at(10, c.bytes).wait(5000).events(), c.events)
            << ::testing::PrintToString(std::string(c.bytes));
    }
    // Never asked, or asked without the background (after a resize): the
    // answer is a string like any other.
    EXPECT_EQ(Script().at(10, "\x1b]11;rgb:ffff/ffff/ffff\x07" "a").events(), "97");
    EXPECT_EQ(Script().ask(0).at(10, "\x1b]11;rgb:ffff/ffff/ffff\x07" "a").events(), "97");
    // However long the string that began as the answer, it costs nothing
    // and ends where it ends.
    EXPECT_EQ(Script().ask(0, true).at(10, "\x1b]11;" + std::string(100000, 'f') + "\x07z").events(), "122");
}

// Over a slow link the background answer, too, comes in pieces farther apart
// than the Esc timeout, and later than the start-up wait: from the query (at
// 1000) to the sentinel or the bound, a string that may still become the
// answer waits for its rest, and once it has begun as the answer (ESC ] 11 ;)
// every byte up to its end is the answer's, so no piece of it, well formed
// or not, becomes keys.
TEST(KeyDecoder, BackgroundAnswerInPiecesIsJoinedWhateverTheGap) {
    struct Piece {
        Millis at;
        std::string bytes;
    };
    struct Timed {
        std::vector<Piece> pieces;
        Millis settledAt;
        const char* events;
    };
    const Timed cases[] = {
        {{{1010, "\x1b"}, {1300, "]11;rgb:ffff/ffff/ffff\x07"}}, 1300, "BGffff/ffff/ffff"},
        {{{1010, "\x1b]"}, {1300, "1"}, {1600, "1;"}, {1900, "rgb:ff"}, {2200, "ff/ff/ff\x1b"}, {2900, "\\"}},
         2900, "BGffff/ff/ff"},
        {{{1005, "a"}, {1010, "\x1b[3;4R\x1b]11;rgb:1/2/"}, {1500, "3\x1b\\\x1b[?6"}, {1700, "2c"}, {1701, "b"}},
         1701, "97 CPR3;4 BG1/2/3 DA 98"},
        // Late: long after the start-up wait, still owed
        {{{2500, "\x1b]11;rgb:0000/"}, {2700, "0000/0000\x07"}}, 2700, "BG0000/0000/0000"},
        // Malformed or oversized in pieces: swallowed to its end, the key
        // after it kept
        {{{1010, "\x1b]11;rgb:zz"}, {1300, "zz/ffff\x07"}, {1301, "a"}}, 1301, "97"},
        {{{1010, "\x1b]11;"}, {1300, "x\r\x7f"}, {1600, "\x1b\\"}, {1601, "a"}}, 1601, "97"},
        {{{1010, "\x1b]11;" + std::string(40, 'f')}, {1500, std::string(40, 'f') + "\x07"}, {1501, "a"}}, 1501,
         "97"},
        // Cut off by the sentinel's ESC: the sentinel counts, nothing else
        {{{1010, "\x1b]11;rgb:ff"}, {1300, "\x1b"}, {1600, "[?62c"}, {1601, "a"}}, 1601, "DA 97"},
        // Held at most until the bound; then dropped, ESC and all
        {{{1010, "\x1b]11;rgb:ffff"}}, 3999, ""},
        {{{1010, "\x1b]11;rgb:ffff"}, {4001, "a"}}, 4001, "97"},
        {{{1010, "\x1b]11;rgb:ffff\x1b"}, {4001, "\\a"}}, 4001, "92 97"},
        {{{1010, "\x1b]"}}, 4000, "0:27"},
        // A key that cannot go on with what may still become the answer
        // settles it first: Alt+], or a string dropped.
        {{{1010, "\x1b]"}, {1100, "x"}}, 1100, "0:27 120"},
        {{{1010, "\x1b]1"}, {1100, "x"}}, 1100, "120"},
        {{{1010, "\x1b"}, {1100, "]"}, {1200, "x"}}, 1200, "0:27 120"},
        // A string that can no longer be the answer waits the Esc timeout only.
        {{{1010, "\x1b]1x"}, {1100, "y"}}, 1100, "121"},
        // After the answer, strings wait only the Esc timeout again
        {{{1010, "\x1b]11;rgb:0/0/0\x07\x1b]11;"}, {1100, "x"}}, 1100, "BG0/0/0 120"},
    };
    for (const Timed& t : cases) {
        Script script;
        script.ask(1000, true);
        std::string trace;
        for (const Piece& piece : t.pieces) {
            trace += ::testing::PrintToString(piece.bytes) + "@" + std::to_string(piece.at) + " ";
            script.at(piece.at, piece.bytes);
        }
        EXPECT_EQ(script.wait(t.settledAt).events(), t.events) << trace << "settled at " << t.settledAt;
    }
    // The caller is woken at the bound while a piece is held.
    Script script;
    script.ask(1000, true).at(1400, "\x1b]11;rgb:f");
    EXPECT_EQ(script.decoder().deadline(), std::optional<Millis>(4000));
    EXPECT_TRUE(script.decoder().backgroundOwed());
    script.at(1401, "/f/f\x07");
    EXPECT_FALSE(script.decoder().backgroundOwed());
    EXPECT_EQ(script.events(), "BGf/f/f");
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
    expectCases({
        {"\xc3\xa9", "130"},                    // é
        {"\xc3\x87\xc3\xbf", "128 152"},         // Ç ÿ
        {"\xe2\x94\x80\xe2\x96\x88", "196 219"},  // ─ █
        {"\xc2\xa0", "255"},                    // no-break space
        {"\xe2\x82\xac", ""},                   // € has no code
        {"\xf0\x9f\x98\x80", ""},               // nor has an emoji
        {"\xe2\x8c\x82", ""},                   // ⌂ is 127 in the table, no key
    });
}

TEST(KeyDecoder, InvalidUtf8IsDroppedWithoutTheBytesBehindIt) {
    expectCases({
        {"\xc3" "a", "97"},
        {"\xe2\x94" "b", "98"},
        {"\x80\xbf" "c", "99"},
        {"\xc0\xaf" "d", "100"},          // overlong
        {"\xe0\x80\xaf" "e", "101"},      // overlong
        {"\xed\xa0\x80" "f", "102"},      // a surrogate
        {"\xf4\x90\x80\x80" "g", "103"},  // beyond U+10FFFF
        {"\xf5\xff" "h", "104"},
        {"\xc3\xc3\xa9", "130"},
        {"\xc3\x1b[A", "0:72"},
    });
}

TEST(KeyDecoder, OtherLocalesTakeHighBytesAsTheyAre) {
    expectCases({
        {"\xc3\xa9", "195 169"},
        {"\x80\xff", "128 255"},
        {"\x1b\xe9", "27 233"},
    }, false);
}

// A read is fed whole, and its runs of printable bytes go out as runs: the
// keys and answers are those of its bytes fed one by one, also where a run
// meets a sequence, a split sequence, UTF-8 or an owed answer.
TEST(KeyDecoder, AWholeReadGivesWhatItsBytesGiveOneByOne) {
    struct Read {
        Millis at;
        const char* bytes;
    };
    struct Fed {
        bool asked;  // replies asked for at 0
        std::vector<Read> reads;
        const char* events;
    };
    const Fed cases[] = {
        {false, {{0, "hello\rworld\x7f"}}, "104 101 108 108 111 13 119 111 114 108 100 8"},
        {false, {{0, "ab\x1b[Acd"}}, "97 98 0:72 99 100"},
        {false, {{0, "ab\x1b[1"}, {10, ";5Acd"}}, "97 98 0:72 99 100"},
        {false, {{0, "x\x1b"}}, "120 27"},
        {false, {{0, "x\x1b"}, {20, "y"}}, "120 0:21"},
        {false, {{0, "a\xc3\xa9" "b\x1b]0;title\x07" "c"}}, "97 130 98 99"},
        {true, {{5, "a\x1b[25;1Rb\x1b[?62cc"}}, "97 CPR25;1 98 DA 99"},
        {true, {{5, "a\x1b[25;"}, {500, "1Rb"}}, "97 CPR25;1 98"},
        // Past the bound, nothing is owed or expected: a report is Ctrl+F3.
        {true, {{4000, "ab\x1b[1;5R"}}, "97 98 0:61"},
    };
    for (const Fed& c : cases) {
        Script whole;
        Script single;
        if (c.asked) {
            whole.ask(0);
            single.ask(0);
        }
        for (const Read& r : c.reads) {
            whole.read(r.at, r.bytes);
            single.at(r.at, r.bytes);
        }
        whole.wait(10000);
        single.wait(10000);
        EXPECT_EQ(whole.events(), c.events) << ::testing::PrintToString(std::string(c.reads.front().bytes));
        EXPECT_EQ(single.events(), c.events) << ::testing::PrintToString(std::string(c.reads.front().bytes));
    }
}

TEST(KeyDecoder, ResetForgetsPendingBytes) {
    Script script;
    script.at(0, "\x1b[1;").reset();
    EXPECT_FALSE(script.decoder().deadline());
    script.at(1, "A").at(2, "\xc3").reset().at(3, "\xa9");
    EXPECT_EQ(script.events(), "65");
}

}  // namespace
}  // namespace kadlemor
