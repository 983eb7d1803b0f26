#pragma once

// A terminal in memory as the session's byte link: what the terminal sends,
// at given times on a clock of its own (which moves only when a wait lets
// time pass) or one piece per wait; the break key, resizes and resumes among
// them; and answers to the session's queries made by the test's own rule.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/TerminalLink.h"

namespace kadlemor::testing {

// Thrown by end, so a test can see how the program would have ended.
struct ProgramEnded {
    int status;
};

// Thrown when the session waits without a deadline for input never scripted.
struct KeyboardExhausted : std::runtime_error {
    KeyboardExhausted() : std::runtime_error("the console waited for a key the test did not type") {}
};

class ScriptedLink final : public TerminalLink {
public:
    enum class Signal : std::uint8_t { none, breakKey, resize, resume, wake };

    struct Arrival {
        std::string bytes;
        std::optional<Key> key;  // a key the platform decoded itself
        Signal signal = Signal::none;
        ScreenSize size;  // for a resize
        // Called when it arrives, for the test's own state.
        std::function<void()> then;

        static Arrival ofBytes(std::string bytes) {
            Arrival a;
            a.bytes = std::move(bytes);
            return a;
        }
        static Arrival ofKey(Key key) {
            Arrival a;
            a.key = key;
            return a;
        }
        static Arrival ofSignal(Signal signal, ScreenSize size = {}, std::function<void()> then = {}) {
            Arrival a;
            a.signal = signal;
            a.size = size;
            a.then = std::move(then);
            return a;
        }
    };

    explicit ScriptedLink(ScreenSize size = {}, TerminalTraits traits = {}) : size_(size), traits_(traits) {}

    // Called with the bytes of every write that asks the cursor (ESC [ 6 n),
    // at the time of the write, to script the terminal's answers.
    std::function<void(ScriptedLink&, std::string_view query)> answer;

    void setTraits(TerminalTraits traits) { traits_ = traits; }
    void setSize(ScreenSize size) { size_ = size; }

    // Bytes the terminal sends at `at`.
    void at(Millis at, std::string bytes) { timed_.emplace(at, Arrival::ofBytes(std::move(bytes))); }
    void at(Millis at, Signal signal, ScreenSize size = {}) { timed_.emplace(at, Arrival::ofSignal(signal, size)); }
    // What arrives at the next wait after everything due, whatever the time.
    void next(Arrival arrival) { untimed_.push_back(std::move(arrival)); }
    void nextBytes(std::string bytes) { next(Arrival::ofBytes(std::move(bytes))); }
    // Pending at once, before the next wait.
    void raise(Signal signal, ScreenSize size = {}) { apply(Arrival::ofSignal(signal, size)); }

    std::size_t arrivalsLeft() const { return timed_.size() + untimed_.size(); }
    const std::vector<std::string>& writes() const { return writes_; }
    bool inputDiscarded() const { return discarded_; }

    TerminalTraits traits() const override { return traits_; }
    ScreenSize size() override { return size_; }
    Millis now() override { return now_; }
    void write(std::string_view bytes) override {
        writes_.emplace_back(bytes);
        if (answer && bytes.find("\x1b[6n") != std::string_view::npos) {
            answer(*this, bytes);
        }
    }
    Wake wait(std::optional<Millis> until, bool eventsWake) override {
        for (;;) {
            if (!ready_.empty()) {
                return Wake::input;
            }
            if (eventsWake && (breakPending_ || resizePending_ || resumePending_ || woken_)) {
                woken_ = false;
                return Wake::event;
            }
            std::optional<Arrival> arrival = take(until);
            if (!arrival) {
                if (!until) {
                    throw KeyboardExhausted{};
                }
                now_ = std::max(now_, *until);
                return Wake::timedOut;
            }
            apply(std::move(*arrival));
        }
    }
    bool read(LinkInput& into) override {
        while (!ready_.empty()) {
            Arrival arrival = std::move(ready_.front());
            ready_.pop_front();
            if (arrival.key) {
                into.key(*arrival.key);
            } else {
                into.bytes({reinterpret_cast<const std::uint8_t*>(arrival.bytes.data()), arrival.bytes.size()});
            }
        }
        return true;
    }
    void discardInput() override {
        discarded_ = true;
        ready_.clear();
        untimed_.clear();
        while (!timed_.empty() && timed_.begin()->first <= now_) {
            timed_.erase(timed_.begin());
        }
    }
    bool takeBreak() override { return take(breakPending_); }
    bool takeResize() override { return take(resizePending_); }
    bool takeResumed() override { return take(resumePending_); }
    [[noreturn]] void end(int status) override { throw ProgramEnded{status}; }

private:
    static bool take(bool& flag) {
        const bool was = flag;
        flag = false;
        return was;
    }
    std::optional<Arrival> take(std::optional<Millis> until) {
        if (!timed_.empty() && timed_.begin()->first <= now_) {
            return popTimed();
        }
        if (!untimed_.empty()) {
            Arrival arrival = std::move(untimed_.front());
            untimed_.pop_front();
            return arrival;
        }
        if (!timed_.empty() && (!until || timed_.begin()->first <= *until)) {
            now_ = std::max(now_, timed_.begin()->first);
            return popTimed();
        }
        return std::nullopt;
    }
    Arrival popTimed() {
        Arrival arrival = std::move(timed_.begin()->second);
        timed_.erase(timed_.begin());
        return arrival;
    }
    void apply(Arrival arrival) {
        if (arrival.then) {
            arrival.then();
        }
        switch (arrival.signal) {
        case Signal::none:
            ready_.push_back(std::move(arrival));
            break;
        case Signal::breakKey:
            breakPending_ = true;
            break;
        case Signal::resize:
            size_ = arrival.size;
            resizePending_ = true;
            break;
        case Signal::resume:
            resumePending_ = true;
            break;
        case Signal::wake:
            woken_ = true;
            break;
        }
    }

    ScreenSize size_;
    TerminalTraits traits_;
    Millis now_ = 0;
    std::multimap<Millis, Arrival> timed_;
    std::deque<Arrival> untimed_;
    std::deque<Arrival> ready_;
    std::vector<std::string> writes_;
    bool breakPending_ = false;
    bool resizePending_ = false;
    bool resumePending_ = false;
    bool woken_ = false;
    bool discarded_ = false;
};

}  // namespace kadlemor::testing
