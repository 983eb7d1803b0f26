// The controlling terminal, put together from its parts: the device with its
// found settings (TerminalDevice), the signal handlers (SignalHandlers), the
// input (InputPump), and one write loop for every byte sent (writeAll). The
// sequences sent to the terminal itself are listed in
// TerminalEnvironment.cpp.

#include "terminal/PosixTerminal.h"

#include <termios.h>
#include <unistd.h>

#include "terminal/InputPump.h"
#include "terminal/SignalHandlers.h"
#include "terminal/TerminalDevice.h"
#include "console/TerminalEnvironment.h"
#include "terminal/SystemIo.h"

namespace kadlemor {

struct PosixTerminal::State {
    State(std::unique_ptr<TerminalDevice> terminal, const TerminalTraits& found, SystemIo& io)
        : device(std::move(terminal)),
          handlers(*device),
          pump(device->fd(), found.utf8, io),
          traits(found),
          size(device->size()) {}

    // The settings go back while the handlers still guard them, so that a
    // signal during the restore still finds the terminal.
    ~State() { device->restore(true, TCSAFLUSH); }

    // Asks where the cursor stands and waits no longer than the reply bound
    // for the answer. Keys typed meanwhile are queued in order, and a break
    // press only sets its flag, which the console acts on at its next point.
    // At the start the background colour is asked in the same query and
    // wait, where colour is sent at all; after a resize it is not asked
    // again.
    std::optional<CellPosition> askCursor(bool atStart) {
        if (!traits.escapes) {
            return std::nullopt;
        }
        const bool background = atStart && traits.colour;
        device->write(background ? device->sequences().startQuery : device->sequences().cursorQuery);
        const KeyDecoder::Millis asked = monotonicMillis();
        pump.expectReplies(asked, background);
        const KeyDecoder::Millis until = asked + KeyDecoder::replyWait;
        while (!pump.attributesSeen() && monotonicMillis() < until) {
            switch (pump.wait(until, false)) {
            case InputPump::Wait::ready:
                if (!pump.readAvailable()) {
                    device->gone();
                }
                break;
            case InputPump::Wait::gone:
                device->gone();
            case InputPump::Wait::timedOut:
            case InputPump::Wait::interrupted:
            case InputPump::Wait::again:
                break;
            }
        }
        if (background) {
            light = pump.background() && isLight(*pump.background());
        }
        if (!pump.reported()) {
            return std::nullopt;
        }
        CellPosition at = *pump.reported();
        at.column = at.column > size.columns ? size.columns : at.column;
        at.row = at.row > size.rows ? size.rows : at.row;
        return at;
    }

    // The order matters: the handlers hold the device, so they are made
    // after it and go before it.
    std::unique_ptr<TerminalDevice> device;
    SignalHandlers handlers;
    InputPump pump;
    TerminalTraits traits;
    ScreenSize size;
    bool startAsked = false;
    CellPosition start;
    bool light = false;
};

PosixTerminal::PosixTerminal() = default;

std::unique_ptr<PosixTerminal> PosixTerminal::open(std::string& reason) {
    return open(reason, systemIo());
}

std::unique_ptr<PosixTerminal> PosixTerminal::open(std::string& reason, SystemIo& io) {
    const TerminalTraits traits = decideTraits(environmentNow());
    auto device = TerminalDevice::open(reason, io, sequencesFor(traits));
    if (!device) {
        return nullptr;
    }
    std::unique_ptr<PosixTerminal> terminal(new PosixTerminal());
    // The handlers are in place before raw mode, so that a stop or an ending
    // signal from then on finds the terminal to put back.
    terminal->state_ = std::make_unique<State>(std::move(device), traits, io);
    if (!terminal->state_->device->enterRaw(reason)) {
        return nullptr;
    }
    return terminal;
}

PosixTerminal::~PosixTerminal() = default;

ScreenSize PosixTerminal::size() const { return state_->size; }

TerminalTraits PosixTerminal::traits() const { return state_->traits; }

CellPosition PosixTerminal::startCursor() {
    State& s = *state_;
    if (!s.startAsked) {
        s.startAsked = true;
        s.start = s.askCursor(true).value_or(CellPosition{1, s.size.rows});
    }
    return s.start;
}

bool PosixTerminal::lightBackground() {
    startCursor();  // the start-up query answers both
    return state_->light;
}

bool PosixTerminal::takeResize(ScreenSize& size, std::optional<CellPosition>& cursor) {
    State& s = *state_;
    if (!SignalHandlers::takeResize()) {
        return false;
    }
    s.size = s.device->size();
    size = s.size;
    cursor = s.askCursor(false);
    return true;
}

bool PosixTerminal::takeResumed() { return SignalHandlers::takeResumed(); }

void PosixTerminal::write(std::string_view bytes) { state_->device->write(bytes); }

bool PosixTerminal::keyQueued() const { return state_->pump.hasKey(); }

std::size_t PosixTerminal::takeQueuedKeys(Key* keys, std::size_t most) {
    return state_->pump.takeKeys(keys, most);
}

KeyResult PosixTerminal::readKey(Key& key) {
    State& s = *state_;
    for (;;) {
        if (s.pump.takeKey(key)) {
            return KeyResult::key;
        }
        s.device->sendOwed();
        switch (s.pump.wait(s.pump.deadline(), true)) {
        case InputPump::Wait::interrupted:
            return KeyResult::interrupted;
        case InputPump::Wait::timedOut:
            s.pump.settle();
            break;
        case InputPump::Wait::ready:
            if (!s.pump.readAvailable()) {
                s.device->gone();
            }
            break;
        case InputPump::Wait::gone:
            s.device->gone();
        case InputPump::Wait::again:
            break;
        }
    }
}

bool PosixTerminal::takeBreakRequest() { return SignalHandlers::takeBreak(); }

void PosixTerminal::discardTypeahead() {
    State& s = *state_;
    ::tcflush(s.device->fd(), TCIFLUSH);
    s.pump.discard();
}

void PosixTerminal::restore() { state_->device->restore(true, TCSAFLUSH); }

void PosixTerminal::endProgram(int status) {
    // TCSAFLUSH, so that keys typed after the last read, and any late reply,
    // do not spill into the shell as a command line.
    state_->device->restore(true, TCSAFLUSH);
    ::_exit(status);
}

}  // namespace kadlemor
