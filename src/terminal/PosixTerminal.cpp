// The controlling terminal, put together from its parts: the device with its
// found settings (TerminalDevice), the signal handlers (SignalHandlers), the
// wait and the read (TerminalInput), and one write loop for every byte sent
// (writeAll). The sequences sent to the terminal itself are listed in
// TerminalEnvironment.cpp.

#include "terminal/PosixTerminal.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "console/TerminalEnvironment.h"
#include "terminal/SignalHandlers.h"
#include "posix/SystemIo.h"
#include "terminal/TerminalDevice.h"
#include "terminal/TerminalInput.h"

namespace kadlemor {

struct PosixTerminal::State {
    State(std::unique_ptr<TerminalDevice> terminal, const TerminalTraits& found, SystemIo& io)
        : device(std::move(terminal)), handlers(*device), input(device->fd(), io), traits(found) {}

    // The settings go back while the handlers still guard them, so that a
    // signal during the restore still finds the terminal.
    ~State() { device->restore(true, TCSAFLUSH); }

    // The order matters: the handlers hold the device, so they are made
    // after it and go before it.
    std::unique_ptr<TerminalDevice> device;
    SignalHandlers handlers;
    TerminalInput input;
    TerminalTraits traits;
};

PosixTerminal::PosixTerminal() = default;

std::unique_ptr<PosixTerminal> PosixTerminal::open(std::string& reason) { return open(reason, systemIo()); }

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

TerminalTraits PosixTerminal::traits() const { return state_->traits; }

ScreenSize PosixTerminal::size() { return state_->device->size(); }

TerminalLink::Millis PosixTerminal::now() { return monotonicMillis(); }

void PosixTerminal::write(std::string_view bytes) { state_->device->write(bytes); }

TerminalLink::Wake PosixTerminal::wait(std::optional<Millis> until, bool eventsWake) {
    for (;;) {
        switch (state_->input.wait(until, eventsWake)) {
        case TerminalInput::Wait::ready:
            return Wake::input;
        case TerminalInput::Wait::timedOut:
            return Wake::timedOut;
        case TerminalInput::Wait::interrupted:
            return Wake::event;
        case TerminalInput::Wait::gone:
            return Wake::gone;
        case TerminalInput::Wait::again:
            if (until && monotonicMillis() >= *until) {
                return Wake::timedOut;
            }
            break;
        }
    }
}

bool PosixTerminal::read(LinkInput& into) { return state_->input.read(into); }

void PosixTerminal::discardInput() { ::tcflush(state_->device->fd(), TCIFLUSH); }

bool PosixTerminal::takeBreak() { return SignalHandlers::takeBreak(); }

bool PosixTerminal::takeResize() { return SignalHandlers::takeResize(); }

bool PosixTerminal::takeResumed() { return SignalHandlers::takeResumed(); }

void PosixTerminal::restore() { state_->device->restore(true, TCSAFLUSH); }

void PosixTerminal::end(int status) {
    if (status == 128 + SIGHUP) {
        state_->device->gone();  // nothing is sent to a terminal that is gone
    }
    // TCSAFLUSH, so that keys typed after the last read, and any late reply,
    // do not spill into the shell as a command line.
    state_->device->restore(true, TCSAFLUSH);
    ::_exit(status);
}

}  // namespace kadlemor
