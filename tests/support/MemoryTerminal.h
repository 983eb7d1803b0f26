#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/Terminal.h"

namespace kadlemor::testing {

// Thrown by MemoryTerminal::endProgram, so a test can see how the program
// would have ended.
struct ProgramEnded {
    int status;
};

// Thrown when the console waits for a key that the test never typed.
struct KeyboardExhausted : std::runtime_error {
    KeyboardExhausted() : std::runtime_error("the console waited for a key the test did not type") {}
};

// A terminal in memory: scripted keys and break presses in, bytes out.
class MemoryTerminal final : public Terminal {
public:
    explicit MemoryTerminal(ScreenSize size = {}, CellPosition start = {1, 25}, bool utf8 = true)
        : size_(size), start_(start), utf8_(utf8) {}

    // Typed text: each byte one key; "\r" is Enter.
    void type(std::string_view text) {
        for (char c : text) {
            events_.push_back({Key{static_cast<std::uint8_t>(c), 0}, false});
        }
    }
    void press(Key key) { events_.push_back({key, false}); }
    // A two-part key (cursor key, function key): code 0 and its scan code.
    void pressTwoPart(std::uint8_t scan) { press(Key{0, scan}); }
    // The break key, taken in its turn among the keys.
    void pressBreak() { events_.push_back({Key{}, true}); }
    // A signal other than the break key that wakes the wait.
    void wakeWithoutBreak() { events_.push_back({Key{}, false, true}); }
    // A break request that is already pending before the next key is taken.
    void requestBreak() { breakPending_ = true; }

    const std::string& output() const { return output_; }
    void clearOutput() { output_.clear(); }
    // How many times the console called write: once per operation.
    std::size_t writeCount() const { return writeCount_; }
    std::size_t keysLeft() const { return events_.size(); }
    bool typeaheadDiscarded() const { return discarded_; }

    ScreenSize size() const override { return size_; }
    TerminalTraits traits() const override { return {utf8_, true, true}; }
    CellPosition startCursor() override { return start_; }
    bool takeResize(ScreenSize&, std::optional<CellPosition>&) override { return false; }
    bool takeResumed() override { return false; }
    void write(std::string_view bytes) override {
        output_.append(bytes);
        ++writeCount_;
    }
    KeyResult readKey(Key& key) override {
        if (events_.empty()) {
            throw KeyboardExhausted{};
        }
        Event e = events_.front();
        events_.pop_front();
        if (e.isBreak) {
            breakPending_ = true;
            return KeyResult::interrupted;
        }
        if (e.isWake) {
            return KeyResult::interrupted;
        }
        key = e.key;
        return KeyResult::key;
    }
    bool takeBreakRequest() override {
        bool pending = breakPending_;
        breakPending_ = false;
        return pending;
    }
    void discardTypeahead() override {
        discarded_ = true;
        events_.clear();
    }
    [[noreturn]] void endProgram(int status) override { throw ProgramEnded{status}; }

private:
    struct Event {
        Key key;
        bool isBreak;
        bool isWake = false;
    };
    ScreenSize size_;
    CellPosition start_;
    bool utf8_;
    std::deque<Event> events_;
    std::string output_;
    std::size_t writeCount_ = 0;
    bool breakPending_ = false;
    bool discarded_ = false;
};

}  // namespace kadlemor::testing
