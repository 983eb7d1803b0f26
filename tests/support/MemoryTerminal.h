#pragma once

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// A terminal in memory: scripted keys, break presses, resizes and resumes
// in, bytes out.
class MemoryTerminal final : public Terminal {
public:
    explicit MemoryTerminal(ScreenSize size = {}, CellPosition start = {1, 25}, bool utf8 = true)
        : size_(size), start_(start), traits_{utf8, true, true} {}

    void setTraits(TerminalTraits traits) { traits_ = traits; }
    // What the start-up query found the terminal's own background to be.
    void setLightBackground(bool light) { light_ = light; }

    // Typed text: each byte one key; "\r" is Enter.
    void type(std::string_view text) {
        for (char c : text) {
            push(Key{static_cast<std::uint8_t>(c), 0});
        }
    }
    // Text typed ahead: its keys are queued already, so reading them is no
    // wait (keyQueued).
    void typeAhead(std::string_view text) {
        for (char c : text) {
            push(Key{static_cast<std::uint8_t>(c), 0});
            events_.back().queued = true;
        }
    }
    void press(Key key) { push(key); }
    // A two-part key (cursor key, function key): code 0 and its scan code.
    void pressTwoPart(std::uint8_t scan) { press(Key{0, scan}); }
    // The break key, taken in its turn among the keys.
    void pressBreak() { push(Key{}, true); }
    // A signal other than the break key that wakes the wait.
    void wakeWithoutBreak() { push(Key{}, false, true); }
    // A break request that is already pending before the next key is taken.
    void requestBreak() { breakPending_ = true; }
    // The window took a new size: the next takeResize reports it, with the
    // cursor where given (the terminal answered the cursor query).
    void resize(ScreenSize size, std::optional<CellPosition> cursor = {}) {
        size_ = size;
        resize_ = Resize{size, cursor};
    }
    // The same, while the console waits: the wait is woken, in its turn
    // among the keys.
    void resizeDuringWait(ScreenSize size, std::optional<CellPosition> cursor = {}) {
        push(Key{}, false, true, Resize{size, cursor});
    }
    // The program was stopped and continued: the next takeResumed is true.
    void resume() { resumed_ = true; }
    // The same, while the console waits: the wait is woken.
    void resumeDuringWait() { push(Key{}, false, true, std::nullopt, true); }

    const std::string& output() const { return output_; }
    // Forgets the bytes in output(); writes() keeps them all.
    void clearOutput() { output_.clear(); }
    // How many times the console called write: once per wait at most.
    std::size_t writeCount() const { return writes_.size(); }
    // The bytes of each write, in order.
    const std::vector<std::string>& writes() const { return writes_; }
    // How many bytes had been written when takeResize last reported a resize.
    std::size_t writtenAtResize() const { return writtenAtResize_; }
    std::size_t keysLeft() const { return events_.size(); }
    bool typeaheadDiscarded() const { return discarded_; }

    ScreenSize size() const override { return size_; }
    TerminalTraits traits() const override { return traits_; }
    CellPosition startCursor() override { return start_; }
    bool lightBackground() override { return light_; }
    bool takeResize(ScreenSize& size, std::optional<CellPosition>& cursor) override {
        if (!resize_) {
            return false;
        }
        size = resize_->size;
        cursor = resize_->cursor;
        resize_.reset();
        writtenAtResize_ = output_.size();
        return true;
    }
    bool takeResumed() override {
        const bool resumed = resumed_;
        resumed_ = false;
        return resumed;
    }
    void write(std::string_view bytes) override {
        output_.append(bytes);
        writes_.emplace_back(bytes);
    }
    bool keyQueued() const override { return !events_.empty() && events_.front().queued; }
    std::size_t takeQueuedKeys(Key* keys, std::size_t most) override {
        std::size_t taken = 0;
        while (taken < most && keyQueued()) {
            keys[taken++] = events_.front().key;
            events_.pop_front();
        }
        return taken;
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
        if (e.resize) {
            resize(e.resize->size, e.resize->cursor);
        }
        if (e.resumed) {
            resumed_ = true;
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
    struct Resize {
        ScreenSize size;
        std::optional<CellPosition> cursor;
    };
    struct Event {
        Key key;
        bool isBreak = false;
        bool isWake = false;
        std::optional<Resize> resize;
        bool resumed = false;
        bool queued = false;
    };
    void push(Key key, bool isBreak = false, bool isWake = false, std::optional<Resize> resize = std::nullopt,
              bool resumed = false) {
        Event e;
        e.key = key;
        e.isBreak = isBreak;
        e.isWake = isWake;
        e.resize = resize;
        e.resumed = resumed;
        events_.push_back(e);
    }
    ScreenSize size_;
    CellPosition start_;
    TerminalTraits traits_;
    bool light_ = false;
    std::deque<Event> events_;
    std::optional<Resize> resize_;
    bool resumed_ = false;
    std::string output_;
    std::vector<std::string> writes_;
    std::size_t writtenAtResize_ = 0;
    bool breakPending_ = false;
    bool discarded_ = false;
};

}  // namespace kadlemor::testing
