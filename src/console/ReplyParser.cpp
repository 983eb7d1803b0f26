#include "console/ReplyParser.h"

#include <algorithm>
#include <string_view>

namespace kadlemor {
namespace {

constexpr std::uint8_t escByte = 0x1B;
// BEL ends an OSC string, and CAN and SUB abort any string.
constexpr std::uint8_t belByte = 0x07, canByte = 0x18, subByte = 0x1A;

// How the payload of the answer to the background colour query begins. The
// rest is "rgb:" and three channels of 1 to 4 hex digits separated by '/'.
constexpr std::string_view backgroundAnswer = "11;";
constexpr std::string_view rgbPrefix = "rgb:";

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads the colour from a whole answer payload, "11;rgb:R/G/B", and returns
// nothing for any other payload.
std::optional<ReportedColour> parseBackgroundAnswer(std::string_view payload) {
    if (!payload.starts_with(backgroundAnswer)) {
        return std::nullopt;
    }
    payload.remove_prefix(backgroundAnswer.size());
    if (!payload.starts_with(rgbPrefix)) {
        return std::nullopt;
    }
    payload.remove_prefix(rgbPrefix.size());
    ReportedColour colour;
    ColourChannel* channels[] = {&colour.red, &colour.green, &colour.blue};
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            if (!payload.starts_with('/')) {
                return std::nullopt;
            }
            payload.remove_prefix(1);
        }
        unsigned value = 0;
        std::uint8_t digits = 0;
        for (; digits < 4 && !payload.empty() && hexValue(payload.front()) >= 0; ++digits) {
            value = value * 16 + static_cast<unsigned>(hexValue(payload.front()));
            payload.remove_prefix(1);
        }
        if (digits == 0 || (!payload.empty() && hexValue(payload.front()) >= 0)) {
            return std::nullopt;  // no digit, or more than four
        }
        *channels[i] = ColourChannel{static_cast<std::uint16_t>(value), digits};
    }
    if (!payload.empty()) {
        return std::nullopt;
    }
    return colour;
}

InputEvent replyEvent(InputEvent::Kind kind) {
    InputEvent event;
    event.kind = kind;
    return event;
}

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

void ReplyParser::expect(bool background) {
    reportExpected_ = true;
    backgroundExpected_ = backgroundExpected_ || background;
}

void ReplyParser::forget() {
    reportExpected_ = false;
    backgroundExpected_ = false;
}

ReplyParser::Answer ReplyParser::offer(std::uint8_t byte, std::optional<InputEvent>& reply) {
    switch (state_) {
    case State::ground:
        if (byte == escByte) {
            state_ = State::escape;
            return Answer::partial;
        }
        return Answer::notMine;
    case State::escape:
        return escapeByte(byte);
    case State::csi:
        return csiByte(byte, reply);
    case State::string:
        return stringByte(byte, reply);
    case State::stringEscape:
        return stringEscapeByte(byte, reply);
    }
    return Answer::notMine;
}

// Reads the byte after an ESC. Another ESC begins afresh, because the first
// one was no answer.
ReplyParser::Answer ReplyParser::escapeByte(std::uint8_t byte) {
    state_ = State::ground;
    if (byte == escByte) {
        state_ = State::escape;
        return Answer::notMine;
    }
    if (byte == '[') {
        state_ = State::csi;
        csiLength_ = 0;
        attributesMarker_ = false;
        otherMarker_ = false;
        intermediate_ = false;
        reportForm_ = true;
        parameter_ = 0;
        position_ = {};
        return Answer::partial;
    }
    if (byte == ']' || byte == 'P') {
        state_ = State::string;
        osc_ = byte == ']';
        payloadLength_ = 0;
        payloadOverlong_ = false;
        return osc_ && backgroundExpected_ ? Answer::partial : Answer::notMine;
    }
    return Answer::notMine;
}

ReplyParser::Answer ReplyParser::csiByte(std::uint8_t byte, std::optional<InputEvent>& reply) {
    // '$' is a final byte here, as in the key decoder, because rxvt ends
    // Shift+key with it.
    const bool final = (byte >= 0x40 && byte <= 0x7E) || byte == '$';
    if (!final && (byte < 0x20 || byte > 0x3F)) {
        // A byte that cannot be part of a sequence breaks this one off, and
        // an ESC starts the next.
        state_ = byte == escByte ? State::escape : State::ground;
        return Answer::notMine;
    }
    if (final) {
        state_ = State::ground;
        const bool overlong = csiLength_ > maxSequence;
        if (byte == 'c' && attributesMarker_) {
            // The attributes come last, so any other answer has come
            // already and nothing more is expected.
            forget();
            reply = replyEvent(InputEvent::Kind::deviceAttributes);
            return Answer::complete;
        }
        if (byte == 'R' && reportExpected_ && !overlong && (attributesMarker_ || (!otherMarker_ && !intermediate_))) {
            // ESC [ row ; col R, or the extended form ESC [ ? row ; col ; page R.
            // A parameter left out counts as 1.
            reportExpected_ = false;
            reply = replyEvent(InputEvent::Kind::cursorReport);
            reply->position.row = position_[0] == 0 ? 1 : position_[0];
            reply->position.column = position_[1] == 0 ? 1 : position_[1];
            return Answer::complete;
        }
        return byte == 'R' && reportForm_ ? Answer::complete : Answer::notMine;
    }
    const bool first = csiLength_ == 0;
    // Only the bytes the key decoder keeps decide whether the sequence still
    // has a report's form.
    const bool kept = csiLength_ < maxSequence;
    if (csiLength_ <= maxSequence) {
        ++csiLength_;
    }
    if (first && byte >= '<' && byte <= '?') {
        (byte == '?' ? attributesMarker_ : otherMarker_) = true;
    } else if (isDigit(byte)) {
        if (parameter_ < position_.size()) {
            const unsigned next = position_[parameter_] * 10u + (byte - '0');
            position_[parameter_] = static_cast<std::uint16_t>(std::min(next, 9999u));
        }
    } else if (byte == ';') {
        ++parameter_;
    } else if (byte < 0x30) {
        intermediate_ = true;
    }
    const bool reportByte = isDigit(byte) || byte == ';' || (byte == '?' && first);
    if (kept && !reportByte) {
        reportForm_ = false;
    }
    return reportByte && reportForm_ ? Answer::partial : Answer::notMine;
}

// Tells whether the string has begun as the background answer while that is
// expected. If so, whatever follows up to its end is that answer.
bool ReplyParser::beganAsBackground() const {
    return backgroundExpected_ && osc_ && payloadLength_ >= backgroundAnswer.size() &&
           std::equal(backgroundAnswer.begin(), backgroundAnswer.end(), payload_.begin());
}

ReplyParser::Answer ReplyParser::stringByte(std::uint8_t byte, std::optional<InputEvent>& reply) {
    const bool began = beganAsBackground();
    if (byte == belByte) {
        return finishString(reply);
    }
    if (byte == canByte || byte == subByte) {
        state_ = State::ground;  // an abort gives no answer, so one is still expected
        return began ? Answer::complete : Answer::notMine;
    }
    if (byte == escByte) {
        state_ = State::stringEscape;
        return began ? Answer::partial : Answer::notMine;
    }
    const bool continues = payloadLength_ >= backgroundAnswer.size()
                               ? began
                               : mayBecomeReply() && byte == backgroundAnswer[payloadLength_];
    if (payloadLength_ < maxSequence) {
        payload_[payloadLength_++] = byte;
    } else {
        payloadOverlong_ = true;
    }
    return continues ? Answer::partial : Answer::notMine;
}

ReplyParser::Answer ReplyParser::stringEscapeByte(std::uint8_t byte, std::optional<InputEvent>& reply) {
    if (byte == '\\') {
        return finishString(reply);  // ST
    }
    // The ESC cuts the string off and begins whatever comes next. Of what may
    // come, only the ESC [ of the device attributes continues an answer that
    // had begun.
    const Answer next = escapeByte(byte);
    return byte == '[' ? next : Answer::notMine;
}

// Handles a string ended by BEL or ST. One that began as the background
// answer ends the wait for it, and names a colour where it is well formed.
ReplyParser::Answer ReplyParser::finishString(std::optional<InputEvent>& reply) {
    state_ = State::ground;
    if (!beganAsBackground()) {
        return Answer::notMine;
    }
    backgroundExpected_ = false;
    if (!payloadOverlong_) {
        if (std::optional<ReportedColour> colour =
                parseBackgroundAnswer({reinterpret_cast<const char*>(payload_.data()), payloadLength_})) {
            reply = replyEvent(InputEvent::Kind::backgroundColour);
            reply->colour = *colour;
        }
    }
    return Answer::complete;
}

bool ReplyParser::mayBecomeReply() const {
    switch (state_) {
    case State::escape:
        return true;
    case State::csi:
        return reportForm_;
    case State::string:
        if (payloadLength_ >= backgroundAnswer.size()) {
            return beganAsBackground();
        }
        return backgroundExpected_ && osc_ &&
               std::equal(payload_.begin(), payload_.begin() + static_cast<std::ptrdiff_t>(payloadLength_),
                          backgroundAnswer.begin());
    case State::stringEscape:
        return beganAsBackground();
    case State::ground:
        break;
    }
    return false;
}

}  // namespace kadlemor
