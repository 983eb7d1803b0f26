#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/InputQueue.h"
#include "console/KeyDecoder.h"
#include "console/Terminal.h"
#include "console/TerminalEnvironment.h"
#include "console/TerminalLink.h"

namespace kadlemor {

// What the terminal reported since the last look: a new size, a resume after
// a stop, and where its cursor stands now (empty where it did not tell).
struct TerminalChange {
    bool resized = false;
    bool resumed = false;
    ScreenSize size;
    std::optional<CellPosition> cursor;
};

enum class KeyResult : std::uint8_t {
    key,    // a key was taken
    woken,  // the break key, a resize or a resume woke the wait
};

// The whole protocol with the terminal above a platform's byte link: the
// start-up query and its answers, the background rule, key decoding and the
// keys typed ahead, the deadlines of a key wait, and what a resize and a
// resume ask again. Written once for every front end, and free of system
// calls, so the tests drive it through a scripted link.
//
// The background rule: the PC's light colours need a dark screen. Only a
// terminal that answers that its background is dark keeps its own; one that
// answers light, or does not answer within the start-up wait (several
// terminals and multiplexers never do), shows the PC's black.
class TerminalSession final {
public:
    explicit TerminalSession(TerminalLink& link);

    TerminalTraits traits() const { return traits_; }
    ScreenSize size() const { return size_; }

    // Sends the run's start and asks where the cursor stands (and the
    // background, where colour is sent), waiting at most replyWait for the
    // answers; keys typed meanwhile are kept. Column 1 of the bottom row
    // where the terminal does not tell. Asked once; later calls give the
    // same place.
    CellPosition start();
    // Whether the run shows the PC's black background; known after start.
    bool blackBackground() const { return black_; }

    void write(std::string_view bytes) { link_.write(bytes); }
    // Takes the next key. When none is typed ahead the program is about to
    // wait, so `output` goes out first, in one write, and is emptied.
    KeyResult readKey(Key& key, std::string& output);
    // Asks the terminal, so call it only once every byte is written, or the
    // answer would be stale.
    TerminalChange takeChange();
    bool takeBreak() { return link_.takeBreak(); }
    void discardTypeahead();
    [[noreturn]] void end(int status);

private:
    class Input final : public LinkInput, public InputSink {
    public:
        explicit Input(TerminalSession& session) : session_(session) {}
        void bytes(std::span<const std::uint8_t> data) override;
        void key(Key key) override { session_.queue_.push(key); }
        void take(const InputEvent& event) override;

    private:
        TerminalSession& session_;
    };

    // Writes `bytes` (which end with a query), then waits for the answers.
    std::optional<CellPosition> ask(std::string_view bytes, bool background);
    void read();
    [[noreturn]] void lost() { end(hangupStatus); }

    static constexpr int hangupStatus = 129;

    TerminalLink& link_;
    TerminalTraits traits_;
    TerminalSequences sequences_;
    ScreenSize size_;
    KeyDecoder decoder_;
    InputQueue queue_;
    Input input_{*this};
    std::optional<CellPosition> start_;
    bool black_ = false;
    // The answers to the latest query.
    std::optional<CellPosition> reported_;
    std::optional<ReportedColour> background_;
};

}  // namespace kadlemor
