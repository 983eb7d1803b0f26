// Arbitrary terminal input with arbitrary time gaps into the KeyDecoder, with
// well-known escape sequences planted in the noise. Every key must be one the
// console can take, and a planted sequence must give exactly its own key (or
// reply, or nothing) when its last byte arrives: none of its bytes may turn
// into typed characters, whatever came before it.
//
// Strings nobody asked for (OSC, DCS) and X10 mouse reports, with payloads
// from the input, must give no event at all and leave nothing pending, but
// for the one background colour answer while it is expected; and while the
// start-up answers are owed, an answer split after its ESC by any gap is
// still that answer, and an Esc followed by a key is still Esc.
//
// Input: one header byte (bit 0: UTF-8 locale), then records, each opened by
// a byte c:
//   c % 4 == 0: noise, 1 + (c >> 2) % 16 bytes after one gap byte, each byte
//               arriving that many milliseconds after the one before;
//   c % 4 == 1: a planted sequence, chosen by the next byte, its bytes
//               (c >> 2) % 40 ms apart;
//   c % 4 == 2: time passes (the next byte times 2 ms), with a call of
//               timeout when bit 2 of c is set;
//   c % 4 == 3: bit 2 set: expectReplies at the time of now, the background
//               colour asked too when bit 4 is set; bit 2 clear: reset, or with bit 3 a string or mouse
//               report (kind in bits 4-5, its terminator in bits 6-7) whose
//               payload is the next byte's count of bytes after it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuzzTerminal.h"
#include "console/KeyDecoder.h"

namespace kadlemor::fuzz {
namespace {

using Millis = KeyDecoder::Millis;

// Scan codes a two-part key may carry: cursor and editing keys, F1-F12,
// Shift+Tab, Ctrl+2 (NUL), and Alt with the keys of the main block.
bool knownScanCode(std::uint8_t s) {
    return s == 3 || s == 15 || (s >= 16 && s <= 27) || (s >= 30 && s <= 41) || (s >= 43 && s <= 53) ||
           s == 57 || (s >= 59 && s <= 68) || s == 71 || s == 72 || s == 73 || s == 75 || s == 77 ||
           (s >= 79 && s <= 83) || (s >= 120 && s <= 131) || s == 133 || s == 134 ||
           // Alt with a cursor, editing or function key
           (s >= 104 && s <= 113) || s == 139 || s == 140 || (s >= 151 && s <= 163);
}

void checkEvents(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) {
        if (e.kind != InputEvent::Kind::key) {
            continue;
        }
        require(e.key.code != 127, "DEL reached the console instead of Backspace");
        require(e.key.code != 0 || knownScanCode(e.key.scan), "a two-part key with an unknown scan code");
        require(e.key.code == 0 || e.key.scan == 0, "a character key with a scan code");
    }
}

struct Planted {
    const char* bytes;  // '#' stands for a modifier parameter 2-8, 0x01 for a long gap
    enum class Means { key, nothing, report, attributes, background, character, escape } means;
    std::uint8_t scan;  // for a character: its code-page-437 code
};

constexpr Planted planted[] = {
    {"\x1b[A", Planted::Means::key, 72},     {"\x1b[B", Planted::Means::key, 80},
    {"\x1b[C", Planted::Means::key, 77},     {"\x1b[D", Planted::Means::key, 75},
    {"\x1bOA", Planted::Means::key, 72},     {"\x1bOD", Planted::Means::key, 75},
    {"\x1b[1;#A", Planted::Means::key, 72},  {"\x1b[1;#D", Planted::Means::key, 75},
    {"\x1b[H", Planted::Means::key, 71},     {"\x1b[F", Planted::Means::key, 79},
    {"\x1bOH", Planted::Means::key, 71},     {"\x1bOF", Planted::Means::key, 79},
    {"\x1b[1~", Planted::Means::key, 71},    {"\x1b[4~", Planted::Means::key, 79},
    {"\x1b[2~", Planted::Means::key, 82},    {"\x1b[3~", Planted::Means::key, 83},
    {"\x1b[3;#~", Planted::Means::key, 83},  {"\x1b[5~", Planted::Means::key, 73},
    {"\x1b[6~", Planted::Means::key, 81},    {"\x1bOP", Planted::Means::key, 59},
    {"\x1bOQ", Planted::Means::key, 60},     {"\x1bOS", Planted::Means::key, 62},
    {"\x1b[11~", Planted::Means::key, 59},   {"\x1b[15~", Planted::Means::key, 63},
    {"\x1b[17~", Planted::Means::key, 64},   {"\x1b[21~", Planted::Means::key, 68},
    {"\x1b[21;#~", Planted::Means::key, 68}, {"\x1b[23~", Planted::Means::key, 133},
    {"\x1b[24~", Planted::Means::key, 134},  {"\x1bx", Planted::Means::key, 45},
    {"\x1b" "a", Planted::Means::key, 30},   {"\x1b" "5", Planted::Means::key, 124},
    {"\x1b\x1b[A", Planted::Means::key, 152}, {"\x1b\x1bOP", Planted::Means::key, 104},
    {"\x1b\x1b[3~", Planted::Means::key, 163},
    {"\x1b[99~", Planted::Means::nothing, 0},
    {"\x1b[200~", Planted::Means::nothing, 0},
    {"\x1b[?25h", Planted::Means::nothing, 0},
    {"\x1b[>0;276;0c", Planted::Means::nothing, 0},
    {"\x1b[1;2X", Planted::Means::nothing, 0},
    {"\x1b[0123456789012345678901234567890123456789~", Planted::Means::nothing, 0},
    {"\x1b[24;80R", Planted::Means::report, 0},
    {"\x1b[1;#R", Planted::Means::report, 0},
    {"\x1b[;#R", Planted::Means::report, 0},
    {"\x1b[?1;2c", Planted::Means::attributes, 0},
    {"\x1b[?62;1;6c", Planted::Means::attributes, 0},
    {"\xc3\xa9", Planted::Means::character, 0x82},
    {"\xe2\x95\x90", Planted::Means::character, 0xCD},
    {"\xe2\x96\x91", Planted::Means::character, 0xB0},
    {"\x1b", Planted::Means::escape, 27},
    {"\x1b]11;rgb:0000/0000/0000\x1b\\", Planted::Means::background, 0},
    {"\x1b]11;rgb:ff/ff/ff\x07", Planted::Means::background, 0},
    {"\x1b]11;rgb:f/80/fff\x1b\\", Planted::Means::background, 0},
    {"\x1b]11;rgb:fffff/0/0\x07", Planted::Means::nothing, 0},
    {"\x1b]11;rgb:ffff/ffff/ffff/ffff/ffff/ffff\x07", Planted::Means::nothing, 0},
    {"\x1b]10;rgb:ffff/ffff/ffff\x07", Planted::Means::nothing, 0},
    {"\x1b]l title\x1b\\", Planted::Means::nothing, 0},
    {"\x1bP1$r0;1m\x1b\\", Planted::Means::nothing, 0},
    {"\x1bP>|xterm(380)\x1b\\", Planted::Means::nothing, 0},
    {"\x1b]11;rgb:00\x18", Planted::Means::nothing, 0},
    {"\x1b[M !5", Planted::Means::nothing, 0},
    {"\x1b[M\xff\xfe\xfd", Planted::Means::nothing, 0},
    // Split after the ESC (at the 0x01) by a long gap (see plantSplit).
    {"\x1b\x01[24;80R", Planted::Means::report, 0},
    {"\x1b\x01[?62;1c", Planted::Means::attributes, 0},
    {"\x1b\x01x", Planted::Means::key, 0},
    {"\x1b\x01]11;rgb:ffff/ffff/ffff\x07", Planted::Means::background, 0},
};
constexpr std::size_t plantedCount = sizeof planted / sizeof planted[0];

// The row and column parameters of a cursor report; a missing one is 1.
void reportParameters(const std::string& bytes, int& row, int& column) {
    row = 0;
    column = 0;
    std::size_t i = 2;
    for (; bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        row = row * 10 + (bytes[i] - '0');
    }
    for (++i; bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        column = column * 10 + (bytes[i] - '0');
    }
    row = row == 0 ? 1 : row;
    column = column == 0 ? 1 : column;
}

// The events of one call, in order.
class EventLog final : public InputSink {
public:
    void take(const InputEvent& event) override { events.push_back(event); }
    std::vector<InputEvent> events;
};

class Harness {
public:
    explicit Harness(bool utf8) : decoder_(utf8), utf8_(utf8) {}

    void feed(std::uint8_t byte, Millis gap) {
        now_ += gap;
        expireOwed();
        log_.events.clear();
        decoder_.feed(byte, now_, log_);
        observe();
    }

    void expectReplies(bool background) {
        decoder_.expectReplies(now_, background);
        ++queries_;
        ++reports_;
        background_ = background_ || background;
        owedUntil_ = now_ + 3000;
    }

    void reset() { decoder_.reset(); }

    void noise(const std::uint8_t* bytes, std::size_t n, Millis gap) {
        for (std::size_t i = 0; i < n; ++i) {
            feed(bytes[i], gap);
        }
    }

    void plant(std::uint8_t selector, Millis gap) {
        const Planted& p = planted[selector % plantedCount];
        std::string bytes;
        for (const char* c = p.bytes; *c != 0; ++c) {
            bytes += *c == '#' ? static_cast<char>('2' + (selector / plantedCount) % 7) : *c;
        }
        // An ESC still pending would make the planted sequence its Alt form,
        // and a string or mouse report would swallow it.
        settlePending();
        if (p.means == Planted::Means::character) {
            plantCharacter(bytes, p.scan, gap);
            return;
        }
        if (bytes.find('\x01') != std::string::npos) {
            plantSplit(bytes, p.means, selector, gap);
            return;
        }
        bool reportExpected = reportExpectedAt(now_ + gap * static_cast<Millis>(bytes.size()));
        bool backgroundExpected = backgroundExpectedAt(now_ + gap * static_cast<Millis>(bytes.size()));
        if (p.means == Planted::Means::escape) {
            // A lone ESC, then silence: Esc once the time is up (or, while
            // the answers are owed, once they are no longer), nothing before.
            feed(0x1b, gap);
            Millis due = now_ + KeyDecoder::escapeTimeout;
            if (owedUntil_ && *owedUntil_ > due) {
                due = *owedUntil_;
            }
            pass(due - now_ - 1, true);
            require(log_.events.empty(), "a lone ESC settled before its time");
            pass(1, true);
            require(log_.events.size() == 1 && log_.events[0].kind == InputEvent::Kind::key && log_.events[0].key.code == 27,
                    "a lone ESC did not become Esc when its time was up");
            return;
        }
        // The ESC settles whatever was pending before it; its events belong
        // to the bytes before the sequence.
        feed(static_cast<std::uint8_t>(bytes[0]), gap);
        for (std::size_t i = 1; i + 1 < bytes.size(); ++i) {
            feed(static_cast<std::uint8_t>(bytes[i]), gap);
            require(log_.events.empty(), "an event in the middle of an escape sequence");
        }
        feed(static_cast<std::uint8_t>(bytes.back()), gap);

        int row = 0;
        int column = 0;
        Planted::Means means = p.means;
        if (means == Planted::Means::background && !backgroundExpected) {
            means = Planted::Means::nothing;  // a string like any other
        }
        if (means == Planted::Means::report) {
            reportParameters(bytes, row, column);
            if (!reportExpected) {
                // Outside a query it is Ctrl+F3 or a late report.
                means = row <= 1 ? Planted::Means::key : Planted::Means::nothing;
            }
        }
        switch (means) {
        case Planted::Means::key:
            require(log_.events.size() == 1 && log_.events[0].kind == InputEvent::Kind::key &&
                        log_.events[0].key.code == 0 && log_.events[0].key.scan == (p.means == Planted::Means::key ? p.scan : 61),
                    "an escape sequence did not give exactly its key");
            break;
        case Planted::Means::nothing:
            require(log_.events.empty(), "a sequence that means nothing gave an event");
            break;
        case Planted::Means::report:
            require(log_.events.size() == 1 && log_.events[0].kind == InputEvent::Kind::cursorReport &&
                        log_.events[0].position.row == row && log_.events[0].position.column == column,
                    "a cursor report did not come out as one");
            break;
        case Planted::Means::attributes:
            require(log_.events.size() == 1 && log_.events[0].kind == InputEvent::Kind::deviceAttributes,
                    "a device attributes reply did not come out as one");
            require(queries_ != 0 || decoder_.queriesOwed() == 0, "a query still owed after its attributes");
            break;
        case Planted::Means::background:
            require(log_.events.size() == 1 && log_.events[0].kind == InputEvent::Kind::backgroundColour,
                    "an expected background answer did not come out as one");
            require(!decoder_.backgroundOwed(), "the background is still owed after its answer");
            break;
        case Planted::Means::character:
        case Planted::Means::escape:
            break;  // judged above
        }
    }

    // A string nobody asked for, or an X10 mouse report, with this payload
    // and terminator: no event from any of its bytes, nothing left pending.
    // An OSC string that begins as the background answer while that is
    // expected may give its colour at its end.
    void plantString(std::uint8_t kind, std::uint8_t terminator, const std::uint8_t* payload, std::size_t n,
                     Millis gap) {
        settlePending();
        const bool beginsAsAnswer = n >= 3 && payload[0] == '1' && payload[1] == '1' && payload[2] == ';';
        const bool mayBeBackground =
            kind != 1 && kind != 2 && background_ && beginsAsAnswer && terminator % 4 < 2;
        std::string bytes = kind == 1 ? "\x1bP" : kind == 2 ? "\x1b[M" : "\x1b]";
        if (kind == 2) {
            // Exactly three bytes, whatever their values.
            for (std::size_t i = 0; i < 3; ++i) {
                bytes += static_cast<char>(i < n ? payload[i] : ' ');
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                std::uint8_t b = payload[i];
                bool ends = b == 0x07 || b == 0x18 || b == 0x1A || b == 0x1B;
                bytes += static_cast<char>(ends ? 'x' : b);
            }
            const char* const terminators[] = {"\x07", "\x1b\\", "\x18", "\x1a"};
            bytes += terminators[terminator % 4];
        }
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            feed(static_cast<std::uint8_t>(bytes[i]), gap);
            const bool last = i + 1 == bytes.size();
            require(log_.events.empty() || (mayBeBackground && last && log_.events.size() == 1 &&
                                        log_.events[0].kind == InputEvent::Kind::backgroundColour),
                    "a string or mouse report gave an event");
        }
        require(!decoder_.deadline(), "a string or mouse report left bytes pending after its end");
    }

    void pass(Millis gap, bool callTimeout) {
        now_ += gap;
        if (callTimeout) {
            expireOwed();
            log_.events.clear();
            decoder_.timeout(now_, log_);
            observe();
            require(!decoder_.deadline() || *decoder_.deadline() > now_, "a deadline left standing after its timeout");
        }
    }

private:
    // What the decoder's own bound does, at each call it gets with a time.
    void expireOwed() {
        if (owedUntil_ && now_ >= *owedUntil_) {
            owedUntil_.reset();
            queries_ = 0;
            reports_ = 0;
            background_ = false;
        }
    }

    void observe() {
        checkEvents(log_.events);
        // Each query owes a report and its attributes, which come last; the
        // background is owed until its own answer.
        for (const InputEvent& e : log_.events) {
            if (e.kind == InputEvent::Kind::cursorReport && reports_ > 0) {
                --reports_;
            } else if (e.kind == InputEvent::Kind::deviceAttributes && queries_ > 0 && --queries_ == 0) {
                reports_ = 0;
            } else if (e.kind == InputEvent::Kind::backgroundColour) {
                background_ = false;
            }
        }
        if (queries_ == 0 && !background_) {
            owedUntil_.reset();
        }
    }

    // Whether a report whose last byte comes at `last` is taken as one: the
    // expectation ends with the bound of an owed answer.
    bool reportExpectedAt(Millis last) const {
        return reports_ > 0 && !(owedUntil_ && *owedUntil_ <= last);
    }

    // The same for the background answer.
    bool backgroundExpectedAt(Millis last) const {
        return background_ && !(owedUntil_ && *owedUntil_ <= last);
    }

    // Owed from now through `last`.
    bool owedThrough(Millis last) const { return owedUntil_ && *owedUntil_ > last; }

    // An answer (or an Esc and a key) split after its ESC by a gap far beyond
    // the Esc timeout, while the answers stay owed throughout.
    void plantSplit(const std::string& bytes, Planted::Means means, std::uint8_t selector, Millis gap) {
        std::size_t cut = bytes.find('\x01');
        Millis split = 50 + Millis{selector % 16} * 125;
        Millis last = now_ + gap + split + gap * static_cast<Millis>(bytes.size() - cut - 2);
        if (!owedThrough(last) || (means == Planted::Means::background && !background_)) {
            return;  // the rule holds only while an answer is owed
        }
        bool reportExpected = reportExpectedAt(last);
        feed(0x1b, gap);
        require(log_.events.empty(), "an ESC while an answer is owed settled at once");
        for (std::size_t i = cut + 1; i < bytes.size(); ++i) {
            feed(static_cast<std::uint8_t>(bytes[i]), i == cut + 1 ? split : gap);
            if (i + 1 < bytes.size()) {
                require(log_.events.empty(), "an event in the middle of an owed answer split after its ESC");
            }
        }
        switch (means) {
        case Planted::Means::report:
            if (reportExpected) {
                require(log_.events.size() == 1 && log_.events[0].kind == InputEvent::Kind::cursorReport &&
                            log_.events[0].position.row == 24 && log_.events[0].position.column == 80,
                        "an owed report split after its ESC did not come out as one");
            } else {
                require(log_.events.empty(), "a second report split after its ESC gave an event");
            }
            break;
        case Planted::Means::attributes:
            require(log_.events.size() == 1 && log_.events[0].kind == InputEvent::Kind::deviceAttributes,
                    "owed attributes split after the ESC did not come out as such");
            break;
        case Planted::Means::background:
            require(log_.events.size() == 1 && log_.events[0].kind == InputEvent::Kind::backgroundColour,
                    "an owed background answer split after its ESC did not come out as one");
            break;
        default:
            require(log_.events.size() == 2 && log_.events[0].kind == InputEvent::Kind::key && log_.events[0].key.code == 27 &&
                        log_.events[1].kind == InputEvent::Kind::key && log_.events[1].key.code == 'x',
                    "an Esc and a key while an answer is owed were not Esc and that key");
            break;
        }
    }

    // Lets the time of whatever waits for it run out (a split UTF-8
    // character has no time and is cut short by the planted ESC instead).
    void settlePending() {
        for (int i = 0; i < 4; ++i) {
            std::optional<Millis> due = decoder_.deadline();
            if (!due) {
                return;
            }
            pass(*due > now_ ? *due - now_ : 0, true);
        }
    }

    // A character typed as UTF-8 is one key in a UTF-8 locale, else one key
    // per byte. The first byte cuts short whatever character was pending.
    void plantCharacter(const std::string& bytes, std::uint8_t code, Millis gap) {
        feed(static_cast<std::uint8_t>(bytes[0]), gap);
        if (!utf8_) {
            require(!log_.events.empty() && log_.events.back().key.code == static_cast<std::uint8_t>(bytes[0]),
                    "a byte above 127 was not taken as it is");
        }
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            feed(static_cast<std::uint8_t>(bytes[i]), gap);
            if (utf8_) {
                require(i + 1 < bytes.size() ? log_.events.empty()
                                             : log_.events.size() == 1 && log_.events[0].key.code == code,
                        "a UTF-8 character did not become its one code-page-437 key");
            } else {
                require(log_.events.size() == 1 && log_.events[0].key.code == static_cast<std::uint8_t>(bytes[i]),
                        "a byte above 127 was not taken as it is");
            }
        }
    }

    KeyDecoder decoder_;
    bool utf8_;
    Millis now_ = 1000;
    // Until when the answers are owed, as far as this harness knows.
    std::optional<Millis> owedUntil_;
    std::size_t queries_ = 0;
    std::size_t reports_ = 0;
    bool background_ = false;
    EventLog log_;
};

}  // namespace
}  // namespace kadlemor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kadlemor::fuzz;
    if (size < 1) {
        return 0;
    }
    Harness h((data[0] & 1) != 0);
    std::size_t i = 1;
    while (i < size) {
        std::uint8_t c = data[i++];
        switch (c % 4) {
        case 0: {
            if (i >= size) {
                return 0;
            }
            Millis gap = data[i++];
            std::size_t n = 1 + (c >> 2) % 16;
            if (n > size - i) {
                n = size - i;
            }
            h.noise(data + i, n, gap);
            i += n;
            break;
        }
        case 1:
            if (i >= size) {
                return 0;
            }
            h.plant(data[i++], (c >> 2) % 40);
            break;
        case 2:
            if (i >= size) {
                return 0;
            }
            h.pass(Millis{data[i++]} * 2, (c & 4) != 0);
            break;
        default:
            if ((c & 4) != 0) {
                h.expectReplies((c & 16) != 0);
            } else if ((c & 8) == 0) {
                h.reset();
            } else {
                if (i >= size) {
                    return 0;
                }
                std::size_t n = data[i++];
                if (n > size - i) {
                    n = size - i;
                }
                h.plantString(static_cast<std::uint8_t>((c >> 4) & 3), static_cast<std::uint8_t>(c >> 6), data + i, n,
                              static_cast<Millis>(n % 50));
                i += n;
            }
            break;
        }
    }
    return 0;
}
