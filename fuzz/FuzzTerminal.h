#pragma once

// A terminal for the fuzz targets: keys from the fuzz input, output checked
// for being well formed and then dropped. It never throws; a wait for a key
// that the target did not plan for is a finding and aborts.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "console/Console.h"
#include "console/TerminalLink.h"
#include "console/TerminalSession.h"

namespace kadlemor::fuzz {

[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

inline void require(bool condition, const char* what) {
    if (!condition) {
        finding(what);
    }
}

inline void requireCursorOnScreen(const Console& console) {
    ScreenSize size = console.size();
    CellPosition cursor = console.cursor();
    require(cursor.column >= 1 && cursor.column <= size.columns && cursor.row >= 1 && cursor.row <= size.rows,
            "the cursor left the screen");
}

// A byte link under the real session: each wait for a key hands over the
// next planned key as a decoded key (the road of a platform that decodes keys
// itself), one per read, so that every key a read took is in taken().
class FuzzTerminal final : public TerminalLink {
public:
    // When the keys run out: `strict` aborts; otherwise the keyboard goes on
    // with Esc, '0', Enter forever, which ends any read.
    FuzzTerminal(ScreenSize size, CellPosition start, bool utf8, bool strict)
        : size_(size), reported_(start), utf8_(utf8), strict_(strict) {}

    void press(Key key) { keys_.push_back(key); }

    // Every key handed to the console so far, the endless tail included.
    const std::vector<Key>& taken() const { return taken_; }
    bool exhausted() const { return next_ >= keys_.size(); }

    TerminalTraits traits() const override { return {utf8_, true, true}; }
    ScreenSize size() override { return size_; }
    // Where the terminal reports its cursor: it is never asked in bytes.
    // After a resize without a report the session asks, and no answer comes.
    std::optional<CellPosition> knownCursor() override { return reported_; }
    Millis now() override { return now_; }

    void write(std::string_view bytes) override {
        for (char c : bytes) {
            checkOutputByte(static_cast<unsigned char>(c));
        }
    }

    // The key {0, 255} and the pair behind it {c, r} are no keys: the window
    // takes 1 + c % 128 columns and 1 + r % 64 rows while the console waits,
    // and for an odd c the terminal reports a cursor, possibly outside.
    static constexpr std::uint8_t resizeMark = 255;

    Wake wait(std::optional<Millis> until, bool eventsWake) override {
        if (!eventsWake) {
            now_ = until.value_or(now_);
            return Wake::timedOut;  // no answer to a query
        }
        if (next_ + 1 < keys_.size() && keys_[next_].code == 0 && keys_[next_].scan == resizeMark) {
            const Key shape = keys_[next_ + 1];
            next_ += 2;
            size_ = ScreenSize{1 + shape.code % 128, 1 + shape.scan % 64};
            reported_.reset();
            if ((shape.code & 1) != 0) {
                reported_ = CellPosition{shape.scan % 160 - 10, shape.code % 90 - 10};
            }
            resized_ = true;
            return Wake::event;
        }
        return Wake::input;
    }
    bool read(LinkInput& into) override {
        Key key;
        if (next_ < keys_.size()) {
            key = keys_[next_++];
        } else {
            require(!strict_, "the console waited for a key no read should need");
            static constexpr Key tail[] = {{27, 0}, {'0', 0}, {13, 0}};
            key = tail[tailIndex_];
            tailIndex_ = (tailIndex_ + 1) % 3;
        }
        taken_.push_back(key);
        into.key(key);
        return true;
    }
    void discardInput() override { finding("type-ahead discarded without a break key"); }
    bool takeBreak() override { return false; }
    bool takeResize() override {
        const bool was = resized_;
        resized_ = false;
        return was;
    }
    bool takeResumed() override { return false; }
    [[noreturn]] void end(int) override { finding("the console ended the program without a break key"); }

    // The output stream ends on a character boundary.
    bool outputComplete() const { return utf8Pending_ == 0; }

private:
    // In a UTF-8 locale the stream must be valid UTF-8; otherwise plain ASCII.
    // Typed bytes are echoed as glyphs: the only control bytes that may reach
    // the terminal are the line ends, BS and the ESC of a sequence.
    void checkOutputByte(unsigned char b) {
        require(b >= 0x20 || b == '\r' || b == '\n' || b == '\b' || b == 0x1B, "a raw control byte in the output");
        require(b != 0x7F, "a raw DEL in the output");
        if (!utf8_) {
            require(b < 0x80, "a byte above 127 written to a terminal that is not UTF-8");
            return;
        }
        if (utf8Pending_ > 0) {
            require((b & 0xC0) == 0x80, "a UTF-8 sequence cut short in the output");
            --utf8Pending_;
            return;
        }
        if (b < 0x80) {
            return;
        }
        if (b >= 0xC2 && b <= 0xDF) {
            utf8Pending_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            utf8Pending_ = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            utf8Pending_ = 3;
        } else {
            finding("a byte that cannot start a UTF-8 sequence in the output");
        }
    }

    ScreenSize size_;
    std::optional<CellPosition> reported_;
    bool utf8_;
    bool strict_;
    Millis now_ = 0;
    bool resized_ = false;
    std::vector<Key> keys_;
    std::size_t next_ = 0;
    std::vector<Key> taken_;
    std::size_t tailIndex_ = 0;
    int utf8Pending_ = 0;
};

}  // namespace kadlemor::fuzz
