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
#include "console/Terminal.h"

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

class FuzzTerminal final : public Terminal {
public:
    // When the keys run out: `strict` aborts; otherwise the keyboard goes on
    // with Esc, '0', Enter forever, which ends any read.
    FuzzTerminal(ScreenSize size, CellPosition start, bool utf8, bool strict)
        : size_(size), start_(start), utf8_(utf8), strict_(strict) {}

    void press(Key key) { keys_.push_back(key); }

    // Every key handed to the console so far, the endless tail included.
    const std::vector<Key>& taken() const { return taken_; }
    bool exhausted() const { return next_ >= keys_.size(); }

    ScreenSize size() const override { return size_; }
    TerminalTraits traits() const override { return {utf8_, true, true}; }
    CellPosition startCursor() override { return start_; }
    bool lightBackground() override { return false; }
    bool takeResize(ScreenSize& size, std::optional<CellPosition>& cursor) override {
        if (!resize_) {
            return false;
        }
        size = *resize_;
        cursor = reported_;
        resize_.reset();
        return true;
    }
    bool takeResumed() override { return false; }

    void write(std::string_view bytes) override {
        for (char c : bytes) {
            checkOutputByte(static_cast<unsigned char>(c));
        }
    }

    // The key {0, 255} and the pair behind it {c, r} are no keys: the window
    // takes 1 + c % 128 columns and 1 + r % 64 rows while the console waits,
    // and for an odd c the terminal reports a cursor, possibly outside.
    static constexpr std::uint8_t resizeMark = 255;

    KeyResult readKey(Key& key) override {
        if (next_ + 1 < keys_.size() && keys_[next_].code == 0 && keys_[next_].scan == resizeMark) {
            const Key shape = keys_[next_ + 1];
            next_ += 2;
            resize_ = ScreenSize{1 + shape.code % 128, 1 + shape.scan % 64};
            reported_.reset();
            if ((shape.code & 1) != 0) {
                reported_ = CellPosition{shape.scan % 160 - 10, shape.code % 90 - 10};
            }
            return KeyResult::interrupted;
        }
        if (next_ < keys_.size()) {
            key = keys_[next_++];
        } else {
            require(!strict_, "the console waited for a key no read should need");
            static constexpr Key tail[] = {{27, 0}, {'0', 0}, {13, 0}};
            key = tail[tailIndex_];
            tailIndex_ = (tailIndex_ + 1) % 3;
        }
        taken_.push_back(key);
        return KeyResult::key;
    }

    bool takeBreakRequest() override { return false; }
    void discardTypeahead() override { finding("type-ahead discarded without a break key"); }
    [[noreturn]] void endProgram(int) override { finding("the console ended the program without a break key"); }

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
    CellPosition start_;
    bool utf8_;
    bool strict_;
    std::vector<Key> keys_;
    std::size_t next_ = 0;
    std::optional<ScreenSize> resize_;
    std::optional<CellPosition> reported_;
    std::vector<Key> taken_;
    std::size_t tailIndex_ = 0;
    int utf8Pending_ = 0;
};

}  // namespace kadlemor::fuzz
