#pragma once

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "web/Host.h"

namespace kadlemor::testing {

// Thrown by ScriptedHost::exit, so a test sees the status.
struct HostExited {
    int status;
};

// Thrown when the program waits without end for input the test never sent.
struct InputExhausted : std::runtime_error {
    InputExhausted() : std::runtime_error("the terminal waited for input the test did not send") {}
};

// A page in memory: input arriving at given times on its own clock, which
// moves only when a wait lets time pass; output and printouts kept.
class ScriptedHost final : public Host {
public:
    // Bytes the terminal sends at this time (milliseconds).
    void send(Millis at, std::string bytes) { input_.push_back({at, std::move(bytes)}); }
    void setSize(ScreenSize size) { size_ = size; }
    void refusePrint(std::string reason) { printRefusal_ = std::move(reason); }

    const std::string& output() const { return output_; }
    void clearOutput() { output_.clear(); }
    const std::vector<std::string>& printouts() const { return printouts_; }
    bool inputDiscarded() const { return discarded_; }

    Millis now() override { return now_; }
    ScreenSize size() override { return size_; }
    void write(std::string_view bytes) override { output_.append(bytes); }
    std::string waitInput(std::optional<Millis> timeout) override {
        if (input_.empty() || (timeout && input_.front().at > now_ + *timeout)) {
            if (!timeout) {
                throw InputExhausted{};
            }
            now_ += *timeout;
            return {};
        }
        Arrival next = input_.front();
        input_.pop_front();
        now_ = next.at > now_ ? next.at : now_;
        return next.bytes;
    }
    void discardInput() override {
        discarded_ = true;
        while (!input_.empty() && input_.front().at <= now_) {
            input_.pop_front();
        }
    }
    std::string print(std::string_view text) override {
        printouts_.emplace_back(text);
        return printRefusal_;
    }
    [[noreturn]] void exit(int status) override { throw HostExited{status}; }

private:
    struct Arrival {
        Millis at;
        std::string bytes;
    };
    std::deque<Arrival> input_;
    Millis now_ = 0;
    ScreenSize size_{80, 25};
    std::string output_;
    std::vector<std::string> printouts_;
    std::string printRefusal_;
    bool discarded_ = false;
};

}  // namespace kadlemor::testing
