#include "console/KeyDecoder.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "console/Cp437.h"

namespace kadlemor {
namespace {

constexpr std::uint8_t escByte = 0x1B;
// What ends a string: BEL for OSC, and CAN and SUB abort any string.
constexpr std::uint8_t belByte = 0x07, canByte = 0x18, subByte = 0x1A;

// PC scan codes of the two-part keys.
namespace scan {
constexpr std::uint8_t f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66,
                       f9 = 67, f10 = 68, f11 = 133, f12 = 134;
constexpr std::uint8_t home = 71, up = 72, pageUp = 73, left = 75, right = 77, end = 79,
                       down = 80, pageDown = 81, insert = 82, del = 83;
constexpr std::uint8_t shiftTab = 15;
constexpr std::uint8_t ctrl2 = 3;  // Ctrl+2 (Ctrl+@), which the terminal sends as NUL
}  // namespace scan

InputEvent keyEvent(std::uint8_t code, std::uint8_t scanCode = 0) {
    InputEvent event;
    event.key = Key{code, scanCode};
    return event;
}

InputEvent twoPart(std::uint8_t scanCode) { return keyEvent(0, scanCode); }

// One entry of a mapping from a byte or a number to a scan code or character.
struct Mapping {
    std::uint16_t from;
    std::uint8_t to;
};

std::optional<std::uint8_t> lookup(std::span<const Mapping> table, unsigned from) {
    for (const Mapping& entry : table) {
        if (entry.from == from) {
            return entry.to;
        }
    }
    return std::nullopt;
}

// Alt plus a printable key: the PC scan code of the key that types it on a
// US layout (shifted characters share their key's code, as Alt+Shift does on
// the PC; capitals are looked up as small letters).
constexpr Mapping altKeys[] = {
    {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20}, {'y', 21}, {'u', 22}, {'i', 23},
    {'o', 24}, {'p', 25}, {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33}, {'g', 34}, {'h', 35},
    {'j', 36}, {'k', 37}, {'l', 38}, {'z', 44}, {'x', 45}, {'c', 46}, {'v', 47}, {'b', 48},
    {'n', 49}, {'m', 50},
    {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125}, {'7', 126},
    {'8', 127}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131},
    {'!', 120}, {'@', 121}, {'#', 122}, {'$', 123}, {'%', 124}, {'^', 125}, {'&', 126},
    {'*', 127}, {'(', 128}, {')', 129}, {'_', 130}, {'+', 131},
    {'[', 26}, {'{', 26}, {']', 27}, {'}', 27}, {';', 39}, {':', 39}, {'\'', 40}, {'"', 40},
    {'`', 41}, {'~', 41}, {'\\', 43}, {'|', 43}, {',', 51}, {'<', 51}, {'.', 52}, {'>', 52},
    {'/', 53}, {'?', 53}, {' ', 57},
};

std::uint8_t altScanCode(std::uint8_t byte) {
    if (byte >= 'A' && byte <= 'Z') {
        byte = static_cast<std::uint8_t>(byte - 'A' + 'a');
    }
    return lookup(altKeys, byte).value_or(0);
}

// Final bytes of CSI and SS3 sequences that name a key whatever their
// parameters (xterm sends modifiers as ESC [ 1 ; 5 A). The lower-case arrows
// are rxvt's shifted (CSI) and control (SS3) arrows.
constexpr Mapping letterKeys[] = {
    {'A', scan::up},    {'B', scan::down}, {'C', scan::right}, {'D', scan::left},
    {'H', scan::home},  {'F', scan::end},  {'P', scan::f1},    {'Q', scan::f2},
    {'R', scan::f3},    {'S', scan::f4},   {'a', scan::up},    {'b', scan::down},
    {'c', scan::right}, {'d', scan::left},
};

// Final bytes only CSI gives a key.
constexpr Mapping csiOnlyKeys[] = {{'Z', scan::shiftTab}};

// The Linux console's F1-F5: ESC [ [ A ... ESC [ [ E.
constexpr Mapping bracketKeys[] = {
    {'A', scan::f1}, {'B', scan::f2}, {'C', scan::f3}, {'D', scan::f4}, {'E', scan::f5},
};

// vt220 style ESC [ n ~ (rxvt ends modified ones in ^ $ @ instead of ~).
constexpr std::string_view numberFinals = "~^$@";
constexpr Mapping numberKeys[] = {
    {1, scan::home},   {2, scan::insert},   {3, scan::del},  {4, scan::end},
    {5, scan::pageUp}, {6, scan::pageDown}, {7, scan::home}, {8, scan::end},
    {11, scan::f1},    {12, scan::f2},      {13, scan::f3},  {14, scan::f4},
    {15, scan::f5},    {17, scan::f6},      {18, scan::f7},  {19, scan::f8},
    {20, scan::f9},    {21, scan::f10},     {23, scan::f11}, {24, scan::f12},
};

// The keypad in application mode (SS3): the characters its keys type.
constexpr Mapping keypadKeys[] = {
    {'M', 13},  {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'},
    {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'},
    {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// Alt with a cursor, editing or function key: the PC's own scan code for
// it. Keys the PC has no Alt code for stay as they are.
constexpr Mapping altVariants[] = {
    {scan::up, 152},     {scan::down, 160}, {scan::left, 155},   {scan::right, 157},
    {scan::home, 151},   {scan::end, 159},  {scan::pageUp, 153}, {scan::pageDown, 161},
    {scan::insert, 162}, {scan::del, 163},  {scan::f1, 104},     {scan::f2, 105},
    {scan::f3, 106},     {scan::f4, 107},   {scan::f5, 108},     {scan::f6, 109},
    {scan::f7, 110},     {scan::f8, 111},   {scan::f9, 112},     {scan::f10, 113},
    {scan::f11, 139},    {scan::f12, 140},
};

// The bytes that begin a UTF-8 character of two, three or four bytes: the
// value bits they carry and the least code point that length may encode.
struct Utf8Lead {
    std::uint8_t low;
    std::uint8_t high;
    std::uint8_t continuations;
    std::uint8_t bits;
    char32_t minimum;
};
constexpr Utf8Lead utf8Leads[] = {
    {0xC2, 0xDF, 1, 0x1F, 0x80},
    {0xE0, 0xEF, 2, 0x0F, 0x800},
    {0xF0, 0xF4, 3, 0x07, 0x10000},
};

// The numeric parameters of a sequence: at most two are of interest. A
// missing parameter is 0; values saturate instead of overflowing.
struct Parameters {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::size_t count = 0;
    bool privateMarker = false;  // begins with < = > ?
    char marker = 0;
    bool intermediate = false;  // holds a byte 0x20-0x2F
};

Parameters parse(const std::uint8_t* bytes, std::size_t length) {
    Parameters p;
    std::size_t i = 0;
    if (length > 0 && bytes[0] >= '<' && bytes[0] <= '?') {
        p.privateMarker = true;
        p.marker = static_cast<char>(bytes[0]);
        i = 1;
    }
    std::uint16_t value = 0;
    bool any = false;
    auto endParameter = [&] {
        if (p.count == 0) {
            p.first = value;
        } else if (p.count == 1) {
            p.second = value;
        }
        ++p.count;
        value = 0;
    };
    for (; i < length; ++i) {
        std::uint8_t b = bytes[i];
        if (b >= '0' && b <= '9') {
            std::uint32_t next = std::uint32_t{value} * 10u + (b - '0');
            value = next > 9999u ? std::uint16_t{9999} : static_cast<std::uint16_t>(next);
            any = true;
        } else if (b == ';') {
            endParameter();
            any = true;
        } else if (b < 0x30) {
            p.intermediate = true;
        }
        // ':' sub-parameters and stray markers carry nothing we use.
    }
    if (any) {
        endParameter();
    }
    return p;
}

// How the payload of the answer to the background colour query begins; the
// rest is "rgb:" and three channels of 1 to 4 hex digits between '/'.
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

// The colour in a whole answer payload, "11;rgb:R/G/B"; none for any other.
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

}  // namespace

KeyDecoder::KeyDecoder(bool utf8) : utf8_(utf8) {}

void KeyDecoder::reset() {
    state_ = State::ground;
    altPrefix_ = false;
    sequenceLength_ = 0;
    overlong_ = false;
    mouseBytesLeft_ = 0;
    continuationsLeft_ = 0;
}

void KeyDecoder::expectReplies() { cursorReportExpected_ = true; }

void KeyDecoder::expectReplies(Millis askedAt, bool background) {
    cursorReportExpected_ = true;
    backgroundExpected_ = backgroundExpected_ || background;
    owedUntil_ = askedAt + replyOwed;
}

void KeyDecoder::expire(Millis now) {
    if (owedUntil_ && now >= *owedUntil_) {
        owedUntil_.reset();
        cursorReportExpected_ = false;
        backgroundExpected_ = false;
    }
}

// The OSC string being read has begun as the background answer: whatever
// follows, up to its end, is that answer.
bool KeyDecoder::stringBeganAsBackground() const {
    return backgroundExpected_ && introducer_ == ']' && sequenceLength_ >= backgroundAnswer.size() &&
           std::equal(backgroundAnswer.begin(), backgroundAnswer.end(), sequence_.begin());
}

// The OSC string being read is, or may still become, the background answer.
bool KeyDecoder::stringMayBecomeBackground() const {
    if (!backgroundExpected_ || introducer_ != ']') {
        return false;
    }
    if (sequenceLength_ >= backgroundAnswer.size()) {
        return stringBeganAsBackground();
    }
    return !overlong_ && std::equal(sequence_.begin(), sequence_.begin() + static_cast<std::ptrdiff_t>(sequenceLength_),
                                    backgroundAnswer.begin());
}

// ESC, ESC [, or ESC [ with the parameters of an answer so far: a cursor
// report (digits and ';') or device attributes ('?' first); or ESC ] and a
// string that is, or may still become, the background answer.
bool KeyDecoder::mayBecomeReply() const {
    if (!owedUntil_) {
        return false;
    }
    if (state_ == State::escape) {
        return true;
    }
    if (state_ == State::string) {
        return stringMayBecomeBackground();
    }
    if (state_ == State::stringEscape) {
        return stringBeganAsBackground();
    }
    if (state_ != State::csi) {
        return false;
    }
    for (std::size_t i = 0; i < sequenceLength_; ++i) {
        std::uint8_t b = sequence_[i];
        if (!((b >= '0' && b <= '9') || b == ';' || (b == '?' && i == 0))) {
            return false;
        }
    }
    return true;
}

bool KeyDecoder::continuesReply(std::uint8_t byte) const {
    switch (state_) {
    case State::escape:
        return byte == '[' || (byte == ']' && backgroundExpected_);
    case State::string:
        // Once begun as the answer, every byte is the answer's up to its end.
        if (sequenceLength_ >= backgroundAnswer.size()) {
            return stringBeganAsBackground();
        }
        return byte == static_cast<std::uint8_t>(backgroundAnswer[sequenceLength_]);
    case State::stringEscape:
        // ST, or the ESC of the next answer.
        return byte == '\\' || byte == '[';
    default:
        break;
    }
    bool attributes = sequenceLength_ > 0 && sequence_[0] == '?';
    return (byte >= '0' && byte <= '9') || byte == ';' || byte == 'R' ||
           (byte == '?' && sequenceLength_ == 0 && !overlong_) || (byte == 'c' && attributes);
}

std::optional<KeyDecoder::Millis> KeyDecoder::deadline() const {
    switch (state_) {
    case State::escape:
    case State::csi:
    case State::csiBracket:
    case State::ss3:
    case State::mouse:
    case State::string:
    case State::stringEscape:
        if (mayBecomeReply() && *owedUntil_ > lastByte_ + escapeTimeout) {
            return *owedUntil_;
        }
        return lastByte_ + escapeTimeout;
    case State::ground:
    case State::utf8:
        break;
    }
    // A UTF-8 character is only ever cut short by the byte that follows it.
    return std::nullopt;
}

void KeyDecoder::timeout(Millis now, InputSink& out) {
    std::optional<Millis> due = deadline();
    if (due && now >= *due) {
        settle(out);
    }
    expire(now);
}

void KeyDecoder::settle(InputSink& out) {
    // ESC [, ESC O, ESC ] and ESC P with nothing behind them were Alt with
    // that key; anything longer and unfinished is dropped so that its bytes
    // never become text. An ESC before them was Esc, since no key followed it.
    escapeBeforeSequence(out);
    bool bare = sequenceLength_ == 0 && !overlong_;
    switch (state_) {
    case State::escape:
        out.take(keyEvent(escByte));
        break;
    case State::csi:
    case State::ss3:
    case State::string:
        if (bare) {
            out.take(twoPart(altScanCode(introducer_)));
        }
        break;
    case State::csiBracket:
    case State::mouse:
    case State::stringEscape:  // most likely the first half of an ST
    case State::ground:
    case State::utf8:
        break;
    }
    reset();
}

void KeyDecoder::escapeBeforeSequence(InputSink& out) {
    if (altPrefix_) {
        out.take(keyEvent(escByte));
        altPrefix_ = false;
    }
}

void KeyDecoder::startSequence(State state) {
    state_ = state;
    sequenceLength_ = 0;
    overlong_ = false;
}

// The sequence is complete: one that gave no key leaves its ESC prefix as Esc.
void KeyDecoder::finish(InputSink& out) {
    escapeBeforeSequence(out);
    reset();
}

// A byte that cannot be part of the sequence: the sequence so far is dropped
// and the byte counts on its own (an ESC starts the next one).
void KeyDecoder::breakOff(std::uint8_t byte, InputSink& out) {
    finish(out);
    ground(byte, out);
}

void KeyDecoder::feed(std::uint8_t byte, Millis now, InputSink& out) {
    timeout(now, out);
    if (mayBecomeReply() && now >= lastByte_ + escapeTimeout && !continuesReply(byte)) {
        settle(out);  // held only for an answer, which this byte is not
    }
    lastByte_ = now;
    switch (state_) {
    case State::ground:
        ground(byte, out);
        return;
    case State::escape:
        escapeByte(byte, out);
        return;
    case State::csi:
    case State::ss3:
        sequenceByte(byte, out);
        return;
    case State::csiBracket:
        bracketByte(byte, out);
        return;
    case State::mouse:
        // The three bytes are button and place plus 32, any value up to 255.
        if (--mouseBytesLeft_ == 0) {
            finish(out);
        }
        return;
    case State::string:
        stringByte(byte, out);
        return;
    case State::stringEscape:
        if (byte == '\\') {
            finishString(out);  // ST
            return;
        }
        // The string was cut off; its ESC begins whatever comes next.
        startSequence(State::escape);
        escapeByte(byte, out);
        return;
    case State::utf8:
        utf8Byte(byte, out);
        return;
    }
}

void KeyDecoder::ground(std::uint8_t byte, InputSink& out) {
    if (byte == escByte) {
        startSequence(State::escape);
        altPrefix_ = false;
        return;
    }
    if (byte == 0x7F) {
        out.take(keyEvent(8));
        return;
    }
    if (byte == 0) {
        out.take(twoPart(scan::ctrl2));
        return;
    }
    if (byte < 0x80 || !utf8_) {
        out.take(keyEvent(byte));
        return;
    }
    for (const Utf8Lead& lead : utf8Leads) {
        if (byte >= lead.low && byte <= lead.high) {
            continuationsLeft_ = lead.continuations;
            codePoint_ = byte & lead.bits;
            minimum_ = lead.minimum;
            state_ = State::utf8;
            return;
        }
    }
    // A stray continuation byte, or one that never starts UTF-8, is dropped.
}

void KeyDecoder::escapeByte(std::uint8_t byte, InputSink& out) {
    if (byte == '[' || byte == 'O') {
        startSequence(byte == '[' ? State::csi : State::ss3);
        introducer_ = byte;
    } else if (byte == escByte) {
        // ESC ESC may open Alt with a key sequence (rxvt, PuTTY); an ESC
        // before that pair was Esc.
        escapeBeforeSequence(out);
        startSequence(State::escape);
        altPrefix_ = true;
    } else if (altPrefix_) {
        escapeBeforeSequence(out);
        escapeByte(byte, out);  // what follows a single ESC
    } else if (byte == ']' || byte == 'P') {
        startSequence(State::string);
        introducer_ = byte;
    } else if (byte >= 0x20 && byte <= 0x7E) {
        reset();
        out.take(twoPart(altScanCode(byte)));
    } else {
        out.take(keyEvent(escByte));
        reset();
        ground(byte, out);
    }
}

void KeyDecoder::sequenceByte(std::uint8_t byte, InputSink& out) {
    bool csi = state_ == State::csi;
    if (csi && sequenceLength_ == 0 && !overlong_) {
        if (byte == '[') {
            state_ = State::csiBracket;
            return;
        }
        if (byte == 'M') {
            state_ = State::mouse;  // X10: three raw bytes follow
            mouseBytesLeft_ = 3;
            return;
        }
    }
    if ((byte >= 0x40 && byte <= 0x7E) || (csi && byte == '$')) {
        // rxvt ends Shift+key in '$', which is otherwise an intermediate
        // byte; no reply to our queries uses it.
        if (csi) {
            finishCsi(byte, overlong_, out);
        } else if (!overlong_) {
            finishSs3(byte, out);
        }
        finish(out);
        return;
    }
    if (byte >= 0x20 && byte <= 0x3F && (csi || byte >= 0x30)) {
        if (sequenceLength_ < maxSequence) {
            sequence_[sequenceLength_++] = byte;
        } else {
            overlong_ = true;
        }
        return;
    }
    breakOff(byte, out);
}

void KeyDecoder::bracketByte(std::uint8_t byte, InputSink& out) {
    if (byte < 0x40 || byte > 0x7E) {
        breakOff(byte, out);
        return;
    }
    if (std::optional<std::uint8_t> key = lookup(bracketKeys, byte)) {
        sequenceKey(*key, out);
    }
    finish(out);
}

void KeyDecoder::stringByte(std::uint8_t byte, InputSink& out) {
    if (byte == belByte) {
        finishString(out);
    } else if (byte == canByte || byte == subByte) {
        reset();
    } else if (byte == escByte) {
        state_ = State::stringEscape;
    } else if (sequenceLength_ < maxSequence) {
        sequence_[sequenceLength_++] = byte;
    } else {
        overlong_ = true;
    }
}

// A string ended by BEL or ST. The one that began as the background answer
// ends the wait for it, and names a colour where it is well formed.
void KeyDecoder::finishString(InputSink& out) {
    if (stringBeganAsBackground()) {
        backgroundExpected_ = false;
        std::optional<ReportedColour> colour;
        if (!overlong_) {
            colour = parseBackgroundAnswer({reinterpret_cast<const char*>(sequence_.data()), sequenceLength_});
        }
        if (colour) {
            InputEvent event;
            event.kind = InputEvent::Kind::backgroundColour;
            event.colour = *colour;
            out.take(event);
        }
    }
    reset();
}

void KeyDecoder::utf8Byte(std::uint8_t byte, InputSink& out) {
    if (byte < 0x80 || byte > 0xBF) {
        // Cut short: the broken character goes, the byte counts on its own.
        state_ = State::ground;
        ground(byte, out);
        return;
    }
    codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
    if (--continuationsLeft_ != 0) {
        return;
    }
    state_ = State::ground;
    bool valid = codePoint_ >= minimum_ && codePoint_ <= 0x10FFFF &&
                 !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
    int mapped = valid ? cp437::fromUnicode(codePoint_) : -1;
    // Only the upper half: U+2302 maps to 127, which is no key.
    if (mapped >= 0x80 && mapped <= 0xFF) {
        out.take(keyEvent(static_cast<std::uint8_t>(mapped)));
    }
}

void KeyDecoder::sequenceKey(std::uint8_t scanCode, InputSink& out) {
    out.take(twoPart(altPrefix_ ? lookup(altVariants, scanCode).value_or(scanCode) : scanCode));
    altPrefix_ = false;
}

void KeyDecoder::finishCsi(std::uint8_t final, bool overlong, InputSink& out) {
    // Of an overlong sequence only the stored beginning is known: enough to
    // tell the device attributes answer, which may run long, and nothing else.
    Parameters p = parse(sequence_.data(), sequenceLength_);
    if (overlong && !(p.marker == '?' && final == 'c')) {
        return;
    }
    auto reply = [&](InputEvent::Kind kind) {
        escapeBeforeSequence(out);  // an answer is no key: the ESC was Esc
        InputEvent event;
        event.kind = kind;
        if (kind == InputEvent::Kind::cursorReport) {
            event.position.row = p.first == 0 ? 1 : p.first;
            event.position.column = p.second == 0 ? 1 : p.second;
        } else {
            // The sentinel: the other answers, if any, came first.
            owedUntil_.reset();
            backgroundExpected_ = false;
        }
        cursorReportExpected_ = false;
        out.take(event);
    };
    if (p.privateMarker) {
        if (p.marker == '?' && final == 'c') {
            reply(InputEvent::Kind::deviceAttributes);
        } else if (p.marker == '?' && final == 'R' && cursorReportExpected_) {
            reply(InputEvent::Kind::cursorReport);  // the extended form ESC [ ? row ; col ; page R
        }
        return;  // other private sequences (mouse, secondary replies) mean nothing here
    }
    if (p.intermediate) {
        return;
    }
    if (final == 'R' && cursorReportExpected_) {
        reply(InputEvent::Kind::cursorReport);
        return;
    }
    if (final == 'R' && p.first > 1) {
        return;  // a report that came too late
    }
    std::optional<std::uint8_t> key = numberFinals.find(static_cast<char>(final)) != std::string_view::npos
                                          ? lookup(numberKeys, p.first)
                                          : lookup(letterKeys, final);
    if (!key) {
        key = lookup(csiOnlyKeys, final);
    }
    if (key) {
        sequenceKey(*key, out);
    }
}

void KeyDecoder::finishSs3(std::uint8_t final, InputSink& out) {
    if (std::optional<std::uint8_t> key = lookup(letterKeys, final)) {
        sequenceKey(*key, out);
    } else if (std::optional<std::uint8_t> character = lookup(keypadKeys, final)) {
        out.take(keyEvent(*character));
        altPrefix_ = false;
    }
}

namespace {

// The events in a list, for callers that look at them afterwards.
class EventList final : public InputSink {
public:
    explicit EventList(std::vector<InputEvent>& events) : events_(events) {}
    void take(const InputEvent& event) override { events_.push_back(event); }

private:
    std::vector<InputEvent>& events_;
};

}  // namespace

void KeyDecoder::feed(std::uint8_t byte, Millis now, std::vector<InputEvent>& out) {
    EventList list(out);
    feed(byte, now, list);
}

void KeyDecoder::timeout(Millis now, std::vector<InputEvent>& out) {
    EventList list(out);
    timeout(now, list);
}

}  // namespace kadlemor
