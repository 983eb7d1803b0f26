#include "web/WebTerminal.h"

#include <algorithm>
#include <cstdlib>

namespace kadlemor {
namespace {

constexpr TerminalTraits pageTraits{true, true, true};

bool sameSize(ScreenSize a, ScreenSize b) { return a.columns == b.columns && a.rows == b.rows; }

}  // namespace

WebTerminal::WebTerminal(Host& host) : host_(host), sequences_(sequencesFor(pageTraits)), size_(sizeNow()) {}

TerminalTraits WebTerminal::traits() const { return pageTraits; }

ScreenSize WebTerminal::sizeNow() {
    ScreenSize size = host_.size();
    if (size.columns < 1 || size.rows < 1) {
        return ScreenSize{};
    }
    size.columns = std::min(size.columns, maxSide);
    size.rows = std::min(size.rows, maxSide);
    return size;
}

TerminalLink::Wake WebTerminal::wait(std::optional<Millis> until, bool eventsWake) {
    for (;;) {
        if (!arrived_.empty()) {
            return Wake::input;
        }
        // What a signal does on Linux.
        if (eventsWake && (breakRequested_ || !sameSize(sizeNow(), size_))) {
            return Wake::event;
        }
        std::optional<Millis> timeout;
        if (until) {
            timeout = std::max<Millis>(0, *until - host_.now());
        }
        const std::string bytes = host_.waitInput(timeout);
        for (char c : bytes) {
            if (static_cast<std::uint8_t>(c) == breakByte) {
                breakRequested_ = true;
            } else {
                arrived_ += c;
            }
        }
        if (bytes.empty() && until && host_.now() >= *until) {
            return Wake::timedOut;
        }
    }
}

bool WebTerminal::read(LinkInput& into) {
    // The session takes the bytes without calling back into the link, so the
    // buffer can be handed over in place and keep its room.
    into.bytes({reinterpret_cast<const std::uint8_t*>(arrived_.data()), arrived_.size()});
    arrived_.clear();
    return true;
}

void WebTerminal::discardInput() {
    host_.discardInput();
    arrived_.clear();
}

bool WebTerminal::takeBreak() {
    const bool requested = breakRequested_;
    breakRequested_ = false;
    return requested;
}

bool WebTerminal::takeResize() {
    const ScreenSize now = sizeNow();
    if (sameSize(now, size_)) {
        return false;
    }
    size_ = now;
    return true;
}

void WebTerminal::end(int status) {
    host_.write(sequences_.end);
    host_.exit(status);
    // g++ does not take the host's virtual [[noreturn]] exit as never
    // returning; should a host's exit ever return, the program still ends.
    std::abort();
}

}  // namespace kadlemor
