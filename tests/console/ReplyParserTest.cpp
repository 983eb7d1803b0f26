#include "console/ReplyParser.h"
#include "support/ColourText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace kadlemor {
namespace {

using testing::hexChannel;

enum class Asked { nothing, report, background };

ReplyParser parserAsked(Asked asked) {
    ReplyParser parser;
    if (asked != Asked::nothing) {
        parser.expect(asked == Asked::background);
    }
    return parser;
}

std::string describe(const InputEvent& reply) {
    switch (reply.kind) {
    case InputEvent::Kind::cursorReport:
        return "CPR" + std::to_string(reply.position.row) + ';' + std::to_string(reply.position.column);
    case InputEvent::Kind::deviceAttributes:
        return "DA";
    case InputEvent::Kind::backgroundColour:
        return "BG" + hexChannel(reply.colour.red) + '/' + hexChannel(reply.colour.green) + '/' +
               hexChannel(reply.colour.blue);
    case InputEvent::Kind::key:
        break;
    }
    return "key";
}

// The answer to each byte, one letter a byte: p partial, C complete, . not
// mine; and the replies given, in order.
struct Heard {
    std::string answers;
    std::string replies;
};

Heard offerAll(ReplyParser& parser, std::string_view bytes) {
    Heard heard;
    for (char c : bytes) {
        std::optional<InputEvent> reply;
        switch (parser.offer(static_cast<std::uint8_t>(c), reply)) {
        case ReplyParser::Answer::notMine:
            heard.answers += '.';
            break;
        case ReplyParser::Answer::partial:
            heard.answers += 'p';
            break;
        case ReplyParser::Answer::complete:
            heard.answers += 'C';
            break;
        }
        if (reply) {
            heard.replies += (heard.replies.empty() ? "" : " ") + describe(*reply);
        }
    }
    return heard;
}

TEST(ReplyParser, AnswersEachByteAndTellsTheReplies) {
    struct Case {
        Asked asked;
        const char* bytes;
        const char* answers;
        const char* replies;
    };
    const Case cases[] = {
        // Device attributes are always an answer, the '?' first whatever follows.
        {Asked::nothing, "\x1b[?62;22c", "ppppppppC", "DA"},
        {Asked::report, "\x1b[?1c", "ppppC", "DA"},
        {Asked::nothing, "\x1b[?1:2c", "pppp..C", "DA"},
        {Asked::nothing, "\x1b[>41;320;0c", "pp..........", ""},
        {Asked::nothing, "\x1b[c", "pp.", ""},
        // A report only while expected; otherwise its form ends, and no reply.
        {Asked::report, "\x1b[24;80R", "pppppppC", "CPR24;80"},
        {Asked::nothing, "\x1b[24;80R", "pppppppC", ""},
        {Asked::report, "\x1b[R", "ppC", "CPR1;1"},
        {Asked::report, "\x1b[;7R", "ppppC", "CPR1;7"},
        {Asked::report, "\x1b[?7;3;1R", "ppppppppC", "CPR7;3"},
        {Asked::report, "\x1b[99999;1R", "pppppppppC", "CPR9999;1"},
        {Asked::report, "\x1b[2 R", "ppp..", ""},
        {Asked::report, "\x1b[<5;9R", "pp.....", ""},
        // Keys and other sequences are not the parser's.
        {Asked::report, "\x1b[1;5A", "ppppp.", ""},
        {Asked::report, "\x1bOR", "p..", ""},
        {Asked::report, "\x1b[[A", "pp..", ""},
        {Asked::report, "\x1b[M !!", "pp....", ""},
        {Asked::report, "a\r\x7f", "...", ""},
        // Another ESC begins afresh; a control byte breaks a sequence off.
        {Asked::report, "\x1b\x1b[5;9R", "p.ppppC", "CPR5;9"},
        {Asked::report, "\x1b[2\x1b[?1c", "ppp.pppC", "DA"},
        {Asked::report, "\x1b[2\r5R", "ppp...", ""},
        // The background answer, ended by BEL or ST, only while expected.
        {Asked::background, "\x1b]11;rgb:f/8/0\x07", "ppppppppppppppC", "BGf/8/0"},
        {Asked::background, "\x1b]11;rgb:fe/80/01\x1b\\", "ppppppppppppppppppC", "BGfe/80/01"},
        {Asked::report, "\x1b]11;rgb:f/8/0\x07", "p..............", ""},
        // Begun as the answer, it is the answer whatever it holds.
        {Asked::background, "\x1b]11;x\x07", "ppppppC", ""},
        {Asked::background, "\x1b]11;\r\x7f\xff\x07", "ppppppppC", ""},
        {Asked::background, "\x1b]11;x\x18", "ppppppC", ""},
        {Asked::background, "\x1b]10;x\x07", "ppp....", ""},
        {Asked::background, "\x1b]111;x\x07", "pppp....", ""},
        {Asked::background, "\x1b]1\x07", "ppp.", ""},
        {Asked::background, "\x1bP11;x\x07", "p......", ""},
        // Cut off by an ESC: only the device attributes' ESC [ goes on.
        {Asked::background, "\x1b]11;rgb\x1b[?62c", "pppppppppppppC", "DA"},
        {Asked::background, "\x1b]11;rgb\x1b]", "ppppppppp.", ""},
        {Asked::background, "\x1b]11;rgb\x1bx", "ppppppppp.", ""},
        // The order a terminal answers in, each answer ending its expectation.
        {Asked::background, "\x1b[3;4R\x1b]11;rgb:1/2/3\x1b\\\x1b[?62c\x1b[3;4R",
         "pppppCpppppppppppppppCpppppCpppppC", "CPR3;4 BG1/2/3 DA"},
        {Asked::background, "\x1b]11;rgb:1/2/3\x07\x1b]11;rgb:4/5/6\x07", "ppppppppppppppCp..............",
         "BG1/2/3"},
    };
    for (const Case& c : cases) {
        ReplyParser parser = parserAsked(c.asked);
        Heard heard = offerAll(parser, c.bytes);
        EXPECT_EQ(heard.answers, c.answers) << ::testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(heard.replies, c.replies) << ::testing::PrintToString(std::string(c.bytes));
    }
}

TEST(ReplyParser, EachAnswerEndsItsOwnExpectation) {
    ReplyParser parser = parserAsked(Asked::background);
    offerAll(parser, "\x1b[5;1R");
    EXPECT_FALSE(parser.reportExpected());
    EXPECT_TRUE(parser.backgroundExpected());
    // A malformed answer ends the wait for the colour too; an aborted one not.
    offerAll(parser, "\x1b]11;x\x18");
    EXPECT_TRUE(parser.backgroundExpected());
    offerAll(parser, "\x1b]11;x\x07");
    EXPECT_FALSE(parser.backgroundExpected());
    // The attributes end them all.
    parser.expect(true);
    offerAll(parser, "\x1b[?62c");
    EXPECT_FALSE(parser.reportExpected());
    EXPECT_FALSE(parser.backgroundExpected());
    parser.expect(true);
    parser.forget();
    EXPECT_EQ(offerAll(parser, "\x1b[5;1R").replies, "");
}

TEST(ReplyParser, LongRunsCostNothingAndKeepTheirMeaning) {
    // However long the string that began as the answer, it ends where it
    // ends, without a colour.
    ReplyParser parser = parserAsked(Asked::background);
    Heard heard = offerAll(parser, "\x1b]11;" + std::string(100000, 'f') + "\x07");
    EXPECT_EQ(heard.answers, std::string(100005, 'p') + "C");
    EXPECT_EQ(heard.replies, "");
    // Long device attributes are the sentinel all the same; a report beyond
    // the kept length is none.
    ReplyParser attributes = parserAsked(Asked::report);
    std::string parameters;
    for (int i = 0; i < 20; ++i) {
        parameters += "61;";
    }
    EXPECT_EQ(offerAll(attributes, "\x1b[?" + parameters + "c").replies, "DA");
    EXPECT_EQ(offerAll(attributes, "\x1b[" + std::string(32, '1') + "R").replies, "");
    ReplyParser report = parserAsked(Asked::report);
    EXPECT_EQ(offerAll(report, "\x1b[" + std::string(33, '1') + "R").replies, "");
    EXPECT_EQ(offerAll(report, "\x1b[" + std::string(29, '0') + "1;1R").replies, "CPR1;1");
}

// What may still become an answer is what the key decoder holds for one.
TEST(ReplyParser, TellsWhatMayStillBecomeAReply) {
    struct Case {
        Asked asked;
        const char* bytes;
        bool may;
    };
    const Case cases[] = {
        {Asked::nothing, "", false},
        {Asked::nothing, "\x1b", true},
        {Asked::nothing, "\x1b[", true},
        {Asked::nothing, "\x1b[?6", true},
        {Asked::nothing, "\x1b[24;", true},
        {Asked::nothing, "\x1b[2:", false},
        {Asked::nothing, "\x1b[1?", false},
        {Asked::nothing, "\x1bO", false},
        {Asked::report, "\x1b]", false},
        {Asked::background, "\x1b]", true},
        {Asked::background, "\x1b]11", true},
        {Asked::background, "\x1b]12", false},
        {Asked::background, "\x1b]11;rgb:", true},
        {Asked::background, "\x1b]11;rgb:\x1b", true},
        {Asked::background, "\x1b]10;\x1b", false},
        {Asked::background, "\x1bP11;", false},
        {Asked::background, "\x1b[?62c", false},
    };
    for (const Case& c : cases) {
        ReplyParser parser = parserAsked(c.asked);
        offerAll(parser, c.bytes);
        EXPECT_EQ(parser.mayBecomeReply(), c.may) << ::testing::PrintToString(std::string(c.bytes));
    }
    // Forgetting the bytes leaves the expectation.
    ReplyParser parser = parserAsked(Asked::background);
    offerAll(parser, "\x1b]11;rgb:");
    parser.reset();
    EXPECT_FALSE(parser.mayBecomeReply());
    EXPECT_TRUE(parser.backgroundExpected());
    EXPECT_EQ(offerAll(parser, "0/0/0\x07").replies, "");
}

}  // namespace
}  // namespace kadlemor
