#include "console/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kadlemor {
namespace {

using Millis = KeyDecoder::Millis;

// Events as text: "97" a key with code 97, "0:72" a two-part key, "CPR12;34"
// a cursor report (row;column), "DA" the device attributes reply.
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
        }
    }
    return text;
}

// All bytes at once, then enough time for anything pending to settle.
std::string decode(std::string_view bytes, bool utf8 = true) {
    KeyDecoder decoder(utf8);
    std::vector<InputEvent> out;
    for (char c : bytes) {
        decoder.feed(static_cast<std::uint8_t>(c), 0, out);
    }
    decoder.timeout(1000, out);
    EXPECT_FALSE(decoder.pending()) << "after " << bytes;
    return describe(out);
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
    expectCases({{"\x1bOM\x1bOp\x1bOy\x1bOk\x1bOn", "13 48 57 43 46"}});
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
    KeyDecoder decoder(true);
    std::vector<InputEvent> out;
    decoder.feed(27, 0, out);
    for (char c : std::string_view("\x1b[A")) {
        decoder.feed(static_cast<std::uint8_t>(c), 50, out);
    }
    decoder.expectReplies();
    for (char c : std::string_view("\x1b\x1b[5;9R\x1b\x1b[?62c")) {
        decoder.feed(static_cast<std::uint8_t>(c), 60, out);
    }
    EXPECT_EQ(describe(out), "27 0:72 27 CPR5;9 27 DA");
}

TEST(KeyDecoder, EscAloneSettlesAfterFiftyMilliseconds) {
    KeyDecoder decoder(true);
    std::vector<InputEvent> out;
    decoder.feed(27, 1000, out);
    ASSERT_TRUE(decoder.deadline().has_value());
    EXPECT_EQ(*decoder.deadline(), 1050);
    decoder.timeout(1049, out);
    EXPECT_EQ(describe(out), "");
    decoder.timeout(1050, out);
    EXPECT_EQ(describe(out), "27");
    EXPECT_FALSE(decoder.deadline().has_value());
}

TEST(KeyDecoder, ByteAfterEscCountsByItsArrivalTime) {
    struct Timed {
        Millis second;
        const char* events;
    };
    for (Timed t : {Timed{49, "0:30"}, Timed{50, "27 97"}}) {
        KeyDecoder decoder(true);
        std::vector<InputEvent> out;
        decoder.feed(27, 0, out);
        decoder.feed('a', t.second, out);
        EXPECT_EQ(describe(out), t.events) << "a at " << t.second << " ms";
    }
    // The time runs from the last byte of an unfinished sequence.
    KeyDecoder decoder(true);
    std::vector<InputEvent> out;
    decoder.feed(27, 0, out);
    decoder.feed('[', 40, out);
    decoder.feed('1', 80, out);
    decoder.feed('~', 129, out);
    EXPECT_EQ(describe(out), "0:71");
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
        {"\x1bOzg", "103"},
        {"\x1b[[Zh", "104"},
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
    // ... and a run that never ends is dropped once the time is up.
    EXPECT_EQ(decode("\x1b[" + std::string(500, ';')), "");
}

TEST(KeyDecoder, RepliesAreTheirOwnEvents) {
    KeyDecoder decoder(true);
    std::vector<InputEvent> out;
    auto feed = [&](std::string_view bytes) {
        for (char c : bytes) {
            decoder.feed(static_cast<std::uint8_t>(c), 0, out);
        }
    };
    decoder.expectReplies();
    feed("a\x1b[1;5Rb\x1b[?62;22cc");
    EXPECT_EQ(describe(out), "97 CPR1;5 98 DA 99");
    EXPECT_FALSE(decoder.cursorReportExpected());
    out.clear();
    // No query outstanding: this is Ctrl+F3, and a report of a lower row is
    // a late answer that falls away.
    feed("\x1b[1;5R\x1b[24;80R\x1b[?62c");
    EXPECT_EQ(describe(out), "0:61 DA");

    // A terminal without position reports answers only the sentinel, which
    // ends the wait for the report as well.
    KeyDecoder quiet(true);
    out.clear();
    quiet.expectReplies();
    for (char c : std::string_view("\x1b[?1;2c\x1b[1;2R")) {
        quiet.feed(static_cast<std::uint8_t>(c), 0, out);
    }
    EXPECT_EQ(describe(out), "DA 0:61");

    // A long device attributes answer (Windows Terminal's is 33 bytes of
    // parameters) is the sentinel all the same.
    KeyDecoder longer(true);
    out.clear();
    longer.expectReplies();
    for (char c : std::string_view("\x1b[?61;4;6;7;14;21;22;23;24;28;32;42;52;100;200;300cz")) {
        longer.feed(static_cast<std::uint8_t>(c), 0, out);
    }
    EXPECT_EQ(describe(out), "DA 122");
    EXPECT_FALSE(longer.cursorReportExpected());

    // Parameters left out count as 1; the extended form with a page number
    // is a report too, and swallowed once none is expected.
    struct Reply {
        const char* bytes;
        const char* events;
    };
    for (Reply r : {Reply{"\x1b[R", "CPR1;1"}, Reply{"\x1b[?7;3;1R\x1b[?7;3;1R", "CPR7;3"},
                    Reply{"\x1b[?5;9R", "CPR5;9"}}) {
        KeyDecoder bare(true);
        out.clear();
        bare.expectReplies();
        for (char c : std::string_view(r.bytes)) {
            bare.feed(static_cast<std::uint8_t>(c), 0, out);
        }
        EXPECT_EQ(describe(out), r.events) << ::testing::PrintToString(std::string(r.bytes));
    }
}

// Over a slow link an answer comes in pieces farther apart than the Esc
// timeout; from the query until its bound (1200 here) the pieces are joined,
// and keys typed meanwhile keep their order and meaning.
TEST(KeyDecoder, AnswerInPiecesIsJoinedUntilTheQuerysBound) {
    struct Piece {
        const char* bytes;
        Millis at;
    };
    struct Timed {
        std::vector<Piece> pieces;
        Millis settledAt;  // timeout is called then
        const char* events;
    };
    const Timed cases[] = {
        {{{"a", 1005}, {"\x1b[25;", 1010}, {"1R\x1b[?62c", 1110}, {"b", 1111}}, 1111, "97 CPR25;1 DA 98"},
        {{{"\x1b", 1010}, {"[25;1R", 1120}, {"\x1b[?6", 1125}, {"2c", 1190}}, 1190, "CPR25;1 DA"},
        // After the attributes answer the usual 50 ms hold again.
        {{{"\x1b[25;1R\x1b[?62c\x1b", 1010}}, 1060, "CPR25;1 DA 27"},
        {{{"\x1b[25;1R\x1b[?62c\x1b[1;", 1010}, {"5R", 1070}}, 1070, "CPR25;1 DA 53 82"},
        // Held at most until the bound, then the usual rule: Esc, dropped.
        {{{"\x1b", 1010}}, 1199, ""},
        {{{"\x1b", 1010}}, 1200, "27"},
        {{{"\x1b[25;", 1010}}, 1200, ""},
        {{{"\x1b[", 1010}}, 1200, "0:26"},
        {{{"\x1b[25", 1190}}, 1239, ""},
        {{{"\x1b[25", 1190}, {"x", 1240}}, 1240, "120"},
        // A byte no answer goes on with, after the Esc timeout, is a key of
        // its own behind what the pending bytes mean alone.
        {{{"\x1b", 1010}, {"x", 1100}}, 1100, "27 120"},
        {{{"\x1b", 1010}, {"x", 1059}}, 1059, "0:45"},
        {{{"\x1b[", 1010}, {"A", 1100}}, 1100, "0:26 65"},
        {{{"\x1b[3", 1010}, {"~", 1100}}, 1100, "126"},
        {{{"\x1b[3", 1010}, {"~", 1059}}, 1059, "0:83"},
        {{{"\x1bO", 1010}, {"P", 1100}}, 1100, "0:24 80"},
    };
    for (const Timed& t : cases) {
        KeyDecoder decoder(true);
        std::vector<InputEvent> out;
        decoder.expectReplies(1000);
        std::string trace;
        for (const Piece& piece : t.pieces) {
            trace += ::testing::PrintToString(std::string(piece.bytes)) + "@" + std::to_string(piece.at) + " ";
            for (char c : std::string_view(piece.bytes)) {
                decoder.feed(static_cast<std::uint8_t>(c), piece.at, out);
            }
        }
        decoder.timeout(t.settledAt, out);
        EXPECT_EQ(describe(out), t.events) << trace << "settled at " << t.settledAt;
    }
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

TEST(KeyDecoder, ResetForgetsPendingBytes) {
    KeyDecoder decoder(true);
    std::vector<InputEvent> out;
    for (char c : std::string_view("\x1b[1;")) {
        decoder.feed(static_cast<std::uint8_t>(c), 0, out);
    }
    decoder.reset();
    EXPECT_FALSE(decoder.pending());
    decoder.feed('A', 1, out);
    decoder.feed(0xC3, 2, out);
    decoder.reset();
    decoder.feed(0xA9, 3, out);
    EXPECT_EQ(describe(out), "65");
}

}  // namespace
}  // namespace kadlemor
