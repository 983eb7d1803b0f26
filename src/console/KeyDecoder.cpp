#include "console/KeyDecoder.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "console/Cp437.h"
#include "console/NumberReading.h"

namespace kadlemor {
namespace {

constexpr std::uint8_t escByte = 0x1B;
// BEL ends an OSC string, and CAN and SUB abort any string.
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

// Alt plus a printable key gives the PC scan code of the key that types it
// on a US layout. Shifted characters share their key's code, as Alt+Shift
// does on the PC, and capitals are looked up as small letters.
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

// Final bytes that give a key only after CSI.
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

// The keypad in application mode (SS3) gives the characters its keys type.
constexpr Mapping keypadKeys[] = {
    {'M', 13},  {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'},
    {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'},
    {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// Alt with a cursor, editing or function key has a scan code of its own on
// the PC. Keys the PC has no Alt code for stay as they are.
constexpr Mapping altVariants[] = {
    {scan::up, 152},     {scan::down, 160}, {scan::left, 155},   {scan::right, 157},
    {scan::home, 151},   {scan::end, 159},  {scan::pageUp, 153}, {scan::pageDown, 161},
    {scan::insert, 162}, {scan::del, 163},  {scan::f1, 104},     {scan::f2, 105},
    {scan::f3, 106},     {scan::f4, 107},   {scan::f5, 108},     {scan::f6, 109},
    {scan::f7, 110},     {scan::f8, 111},   {scan::f9, 112},     {scan::f10, 113},
    {scan::f11, 139},    {scan::f12, 140},
};

// The bytes that begin a UTF-8 character of two, three or four bytes, with
// the value bits they carry and the least code point that length may
// encode, so that overlong forms are refused.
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

// What a sequence's parameters say: the first two numbers (0 when missing,
// saturating instead of overflowing), and whether a private marker or an
// intermediate byte makes it no key.
struct Parameters {
    std::array<std::uint16_t, 2> numbers{};
    bool privateMarker = false;  // begins with < = > ?
    bool intermediate = false;   // holds a byte 0x20-0x2F
};

Parameters parse(const std::uint8_t* bytes, std::size_t length) {
    Parameters p;
    std::size_t i = 0;
    if (length > 0 && bytes[0] >= '<' && bytes[0] <= '?') {
        p.privateMarker = true;
        i = 1;
    }
    std::size_t which = 0;
    for (; i < length; ++i) {
        const std::uint8_t b = bytes[i];
        if (b >= '0' && b <= '9' && which < p.numbers.size()) {
            const std::uint32_t next = std::uint32_t{p.numbers[which]} * 10u + (b - '0');
            p.numbers[which] = next > 9999u ? std::uint16_t{9999} : static_cast<std::uint16_t>(next);
        } else if (b == ';') {
            ++which;
        } else if (b < 0x30) {
            p.intermediate = true;
        }
        // ':' sub-parameters and stray markers carry nothing we use.
    }
    return p;
}

InputEvent replyEvent(InputEvent::Kind kind) {
    InputEvent event;
    event.kind = kind;
    return event;
}

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

bool isStringIntroducer(std::uint8_t byte) {
    return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

// The background answer's payload begins so; then "rgb:" and three channels
// of 1 to 4 hex digits separated by '/'.
constexpr std::string_view backgroundAnswer = "11;";
constexpr std::string_view rgbPrefix = "rgb:";

std::optional<ReportedColour> parseColour(std::string_view payload) {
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
        for (; !payload.empty() && numbers::hexDigitValue(payload.front()) >= 0; ++digits) {
            if (digits == 4) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<unsigned>(numbers::hexDigitValue(payload.front()));
            payload.remove_prefix(1);
        }
        if (digits == 0) {
            return std::nullopt;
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

// What a sequence or character keeps is set afresh when the next begins.
void KeyDecoder::reset() {
    state_ = State::ground;
    altPrefix_ = false;
}

void KeyDecoder::expectReplies(Millis askedAt, bool background) {
    ++queriesOwed_;
    ++reportsOwed_;
    backgroundOwed_ = backgroundOwed_ || background;
    owedUntil_ = askedAt + replyOwed;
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
    const std::optional<Millis> due = deadline();
    if (due && now >= *due) {
        settle(out);
    }
    if (owedUntil_ && now >= *owedUntil_) {
        owedUntil_.reset();
        queriesOwed_ = 0;
        reportsOwed_ = 0;
        backgroundOwed_ = false;
    }
}

// Whether the parameters so far have a report's or the attributes' form:
// digits and ';', after an optional '?'.
bool KeyDecoder::reportForm() const {
    if (overlong_) {
        return false;
    }
    for (std::size_t i = 0; i < sequenceLength_; ++i) {
        const std::uint8_t byte = sequence_[i];
        if (!isDigit(byte) && byte != ';' && !(byte == '?' && i == 0)) {
            return false;
        }
    }
    return true;
}

bool KeyDecoder::beganAsBackground() const {
    return backgroundOwed_ && introducer_ == ']' && sequenceLength_ >= backgroundAnswer.size() &&
           std::string_view(reinterpret_cast<const char*>(sequence_.data()), backgroundAnswer.size()) ==
               backgroundAnswer;
}

// Whether the pending bytes may still become an owed answer, and so wait
// for the rest past the Esc timeout.
bool KeyDecoder::mayBecomeReply() const {
    if (!owedUntil_) {
        return false;
    }
    switch (state_) {
    case State::escape:
        return queriesOwed_ > 0 || backgroundOwed_;
    case State::csi:
        return (queriesOwed_ > 0 || reportsOwed_ > 0) && reportForm();
    case State::string:
        if (sequenceLength_ >= backgroundAnswer.size()) {
            return beganAsBackground();
        }
        return backgroundOwed_ && introducer_ == ']' &&
               backgroundAnswer.starts_with(
                   std::string_view(reinterpret_cast<const char*>(sequence_.data()), sequenceLength_));
    case State::stringEscape:
        return beganAsBackground();
    case State::ground:
    case State::csiBracket:
    case State::ss3:
    case State::mouse:
    case State::utf8:
        break;
    }
    return false;
}

// Whether `byte` goes on with the answer the pending bytes may become.
bool KeyDecoder::continuesReply(std::uint8_t byte) const {
    switch (state_) {
    case State::escape:
        return byte == '[' || byte == ']';
    case State::csi:
        return isDigit(byte) || byte == ';' || byte == 'R' || byte == 'c' ||
               (byte == '?' && sequenceLength_ == 0);
    case State::string:
        if (sequenceLength_ >= backgroundAnswer.size()) {
            return true;
        }
        return byte == static_cast<std::uint8_t>(backgroundAnswer[sequenceLength_]);
    case State::stringEscape:
        // ST, or the ESC [ of the attributes after an answer cut short.
        return byte == '\\' || byte == '[';
    case State::ground:
    case State::csiBracket:
    case State::ss3:
    case State::mouse:
    case State::utf8:
        break;
    }
    return false;
}

void KeyDecoder::settle(InputSink& out) {
    // ESC [, ESC O and a string's introducer with nothing behind them were
    // Alt with that key; anything longer and unfinished is dropped, so that
    // its bytes never become text.
    escapeBeforeSequence(out);
    const bool bare = sequenceLength_ == 0 && !overlong_;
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

void KeyDecoder::store(std::uint8_t byte) {
    if (sequenceLength_ < maxSequence) {
        sequence_[sequenceLength_++] = byte;
    } else {
        overlong_ = true;
    }
}

// Ends a complete sequence. If it gave no key, its ESC prefix was Esc.
void KeyDecoder::finish(InputSink& out) {
    escapeBeforeSequence(out);
    reset();
}

// The sequence so far is dropped and the byte counts on its own, so an ESC
// starts the next one.
void KeyDecoder::breakOff(std::uint8_t byte, InputSink& out) {
    finish(out);
    ground(byte, out);
}

void KeyDecoder::feed(std::uint8_t byte, Millis now, InputSink& out) {
    if (state_ == State::ground) {
        // Nothing pending to settle or hold: most bytes of a paste.
        if (owedUntil_ && now >= *owedUntil_) {
            timeout(now, out);
        }
        lastByte_ = now;
        ground(byte, out);
        return;
    }
    timeout(now, out);
    if (mayBecomeReply() && now >= lastByte_ + escapeTimeout && !continuesReply(byte)) {
        // Held only for an answer that this byte cannot continue.
        settle(out);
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
        csiByte(byte, out);
        return;
    case State::ss3:
        ss3Byte(byte, out);
        return;
    case State::csiBracket:
        bracketByte(byte, out);
        return;
    case State::mouse:
        // The button and the place plus 32: any value up to 255.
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
        // The ESC cuts the string off and begins whatever comes next; an
        // introducer with nothing behind it was an Alt key.
        if (sequenceLength_ == 0 && !overlong_) {
            out.take(twoPart(altScanCode(introducer_)));
        }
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
        // ESC ESC may open Alt with a key sequence (rxvt, PuTTY), so an ESC
        // before that pair was Esc.
        escapeBeforeSequence(out);
        startSequence(State::escape);
        altPrefix_ = true;
    } else if (altPrefix_) {
        escapeBeforeSequence(out);
        escapeByte(byte, out);  // read as if it followed a single ESC
    } else if (isStringIntroducer(byte)) {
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

void KeyDecoder::csiByte(std::uint8_t byte, InputSink& out) {
    if (sequenceLength_ == 0 && !overlong_) {
        if (byte == '[') {
            state_ = State::csiBracket;
            return;
        }
        if (byte == 'M') {
            state_ = State::mouse;
            mouseBytesLeft_ = 3;
            return;
        }
    }
    // rxvt ends Shift+key in '$' after one number, where it is otherwise an
    // intermediate byte (ESC [ ? 2004 ; 2 $ y).
    const bool rxvtShift =
        byte == '$' && sequenceLength_ > 0 && !overlong_ &&
        std::all_of(sequence_.begin(), sequence_.begin() + static_cast<std::ptrdiff_t>(sequenceLength_), isDigit);
    if ((byte >= 0x40 && byte <= 0x7E) || rxvtShift) {
        finishCsi(byte, out);
        finish(out);
        return;
    }
    if (byte >= 0x20 && byte <= 0x3F) {
        store(byte);
        return;
    }
    breakOff(byte, out);
}

void KeyDecoder::ss3Byte(std::uint8_t byte, InputSink& out) {
    if (byte >= 0x40 && byte <= 0x7E) {
        if (std::optional<std::uint8_t> key = lookup(letterKeys, byte); key && !overlong_) {
            sequenceKey(*key, out);
        } else if (std::optional<std::uint8_t> character = lookup(keypadKeys, byte); character && !overlong_) {
            out.take(keyEvent(*character));
            altPrefix_ = false;
        }
        finish(out);
        return;
    }
    if (byte >= 0x30 && byte <= 0x3F) {
        store(byte);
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
        reset();  // an abort, as on a VT100, gives no answer
    } else if (byte == escByte) {
        state_ = State::stringEscape;
    } else {
        store(byte);
    }
}

// A string that began as the owed background answer is that answer whatever
// it holds; it names a colour only where it is well formed.
void KeyDecoder::finishString(InputSink& out) {
    if (beganAsBackground()) {
        backgroundOwed_ = false;
        const std::string_view payload(reinterpret_cast<const char*>(sequence_.data()), sequenceLength_);
        if (std::optional<ReportedColour> colour = overlong_ ? std::nullopt
                                                             : parseColour(payload.substr(backgroundAnswer.size()))) {
            InputEvent event = replyEvent(InputEvent::Kind::backgroundColour);
            event.colour = *colour;
            out.take(event);
        }
    }
    finish(out);
}

void KeyDecoder::utf8Byte(std::uint8_t byte, InputSink& out) {
    if (byte < 0x80 || byte > 0xBF) {
        // The character was cut short: it is dropped and the byte counts on
        // its own.
        state_ = State::ground;
        ground(byte, out);
        return;
    }
    codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
    if (--continuationsLeft_ != 0) {
        return;
    }
    state_ = State::ground;
    const bool valid = codePoint_ >= minimum_ && codePoint_ <= 0x10FFFF &&
                       !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
    const int mapped = valid ? cp437::fromUnicode(codePoint_) : -1;
    // Only the upper half: U+2302 maps to 127, which is no key.
    if (mapped >= 0x80 && mapped <= 0xFF) {
        out.take(keyEvent(static_cast<std::uint8_t>(mapped)));
    }
}

void KeyDecoder::sequenceKey(std::uint8_t scanCode, InputSink& out) {
    out.take(twoPart(altPrefix_ ? lookup(altVariants, scanCode).value_or(scanCode) : scanCode));
    altPrefix_ = false;
}

void KeyDecoder::finishCsi(std::uint8_t final, InputSink& out) {
    const Parameters p = parse(sequence_.data(), sequenceLength_);
    const bool attributesMarker = sequenceLength_ > 0 && sequence_[0] == '?';
    // The attributes' parameters may run long; their marker is kept.
    if (final == 'c' && attributesMarker) {
        escapeBeforeSequence(out);
        if (queriesOwed_ > 0 && --queriesOwed_ == 0) {
            reportsOwed_ = 0;  // the attributes come after every other answer
        }
        out.take(replyEvent(InputEvent::Kind::deviceAttributes));
        return;
    }
    if (final == 'R' && reportsOwed_ > 0 && reportForm()) {
        escapeBeforeSequence(out);
        --reportsOwed_;
        // ESC [ row ; col R or ESC [ ? row ; col ; page R; a missing number
        // counts as 1.
        InputEvent event = replyEvent(InputEvent::Kind::cursorReport);
        event.position.row = p.numbers[0] == 0 ? 1 : p.numbers[0];
        event.position.column = p.numbers[1] == 0 ? 1 : p.numbers[1];
        out.take(event);
        return;
    }
    if (overlong_) {
        return;  // only its beginning is known
    }
    if (p.privateMarker || p.intermediate) {
        return;  // private sequences (mouse, mode reports) mean nothing here
    }
    if (final == 'R' && p.numbers[0] > 1) {
        return;  // a cursor report that came too late: Ctrl+F3 has row 1
    }
    std::optional<std::uint8_t> key = numberFinals.find(static_cast<char>(final)) != std::string_view::npos
                                          ? lookup(numberKeys, p.numbers[0])
                                          : lookup(letterKeys, final);
    if (!key) {
        key = lookup(csiOnlyKeys, final);
    }
    if (key) {
        sequenceKey(*key, out);
    }
}

}  // namespace kadlemor
