#include "web/WebTerminal.h"

#include <algorithm>
#include <cstdlib>

namespace kadlemor {
namespace {

// The page's terminal shows UTF-8, colour and every escape sequence.
constexpr TerminalTraits pageTraits{true, true, true};

bool sameSize(ScreenSize a, ScreenSize b) { return a.columns == b.columns && a.rows == b.rows; }

}  // namespace

WebTerminal::WebTerminal(Host& host)
    : host_(host),
      traits_(pageTraits),
      sequences_(sequencesFor(pageTraits)),
      decoder_(pageTraits.utf8),
      size_(sizeNow()) {
    host_.write(sequences_.autowrapOff);
}

ScreenSize WebTerminal::sizeNow() {
    ScreenSize size = host_.size();
    // A page that cannot tell gets the PC's screen.
    if (size.columns < 1 || size.rows < 1) {
        return ScreenSize{};
    }
    size.columns = std::min(size.columns, maxSide);
    size.rows = std::min(size.rows, maxSide);
    return size;
}

CellPosition WebTerminal::startCursor() {
    if (!startAsked_) {
        startAsked_ = true;
        start_ = askCursor(true).value_or(CellPosition{1, size_.rows});
    }
    return start_;
}

bool WebTerminal::lightBackground() {
    startCursor();  // one query answers both
    return light_;
}

bool WebTerminal::takeResize(ScreenSize& size, std::optional<CellPosition>& cursor) {
    const ScreenSize now = sizeNow();
    if (sameSize(now, size_)) {
        return false;
    }
    size_ = now;
    size = now;
    cursor = askCursor(false);
    return true;
}

void WebTerminal::write(std::string_view bytes) { host_.write(bytes); }

KeyResult WebTerminal::readKey(Key& key) {
    for (;;) {
        if (queue_.takeKey(key)) {
            return KeyResult::key;
        }
        // What a signal does on Linux: the console looks at the break
        // request and the size, then waits again.
        if (breakRequested_ || !sameSize(sizeNow(), size_)) {
            return KeyResult::interrupted;
        }
        std::optional<Host::Millis> timeout;
        const std::optional<KeyDecoder::Millis> deadline = decoder_.deadline();
        if (deadline) {
            timeout = std::max<Host::Millis>(0, *deadline - host_.now());
        }
        const std::string bytes = host_.waitInput(timeout);
        if (!bytes.empty()) {
            feed(bytes);
        } else if (deadline && host_.now() >= *deadline) {
            decoder_.timeout(host_.now(), queue_);
        }
    }
}

bool WebTerminal::takeBreakRequest() {
    const bool requested = breakRequested_;
    breakRequested_ = false;
    return requested;
}

void WebTerminal::discardTypeahead() {
    host_.discardInput();
    queue_.dropKeys();
    decoder_.reset();
}

void WebTerminal::endProgram(int status) {
    host_.write(sequences_.end);
    host_.exit(status);
    // g++ does not take the host's virtual [[noreturn]] exit as never
    // returning; should a host's exit ever return, the program still ends.
    std::abort();
}

void WebTerminal::feed(const std::string& bytes) {
    const Host::Millis now = host_.now();
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == breakByte) {
            breakRequested_ = true;
        } else {
            decoder_.feed(byte, now, queue_);
        }
    }
}

std::optional<CellPosition> WebTerminal::askCursor(bool atStart) {
    const bool background = atStart && traits_.colour;
    queue_.forgetReplies();
    host_.write(background ? sequences_.startQuery : sequences_.cursorQuery);
    const Host::Millis asked = host_.now();
    decoder_.expectReplies(asked, background);
    const Host::Millis until = asked + KeyDecoder::replyWait;
    for (Host::Millis now = asked; !queue_.attributesSeen() && now < until; now = host_.now()) {
        feed(host_.waitInput(until - now));
    }
    if (background) {
        light_ = queue_.background() && isLight(*queue_.background());
    }
    if (!queue_.reported()) {
        return std::nullopt;
    }
    CellPosition at = *queue_.reported();
    at.column = std::clamp(at.column, 1, size_.columns);
    at.row = std::clamp(at.row, 1, size_.rows);
    return at;
}

}  // namespace kadlemor
