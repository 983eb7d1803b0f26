/*
 * Runs the exchange with the terminal: bytes read from the link pass through the decoder, whose
 * events come back to Input, which queues keys and stores query answers. start() and takeChange()
 * may send a query and pump that path until the replies are in or time runs out; readKey() pumps
 * it for the next key. A terminal found lost ends the process on the spot, so callers have no
 * error to handle.
 */
#include "console/TerminalSession.h"

#include <algorithm>
#include <cstdlib>

namespace kadlemor {

// The initialisers read traits_, so the header must keep declaring it before sequences_ and
// decoder_: members are built in declaration order.
TerminalSession::TerminalSession(TerminalLink& link)
    : link_(link),
      traits_(link.traits()),
      sequences_(sequencesFor(traits_)),
      size_(link.size()),
      decoder_(traits_.utf8) {}

void TerminalSession::Input::bytes(std::span<const std::uint8_t> data) {
    session_.decoder_.feed(data, session_.link_.now(), *this);
}

void TerminalSession::Input::take(const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::Kind::key:
        session_.queue_.push(event.key);
        break;
    case InputEvent::Kind::cursorReport:
        // With older queries still owing their attributes, the report is
        // one of theirs.
        if (session_.decoder_.queriesOwed() <= 1) {
            // Say one query timed out and a second was sent: two are owed, so a report arriving
            // now tells an old cursor place and is dropped.
            session_.reported_ = event.position;
        }
        break;
    case InputEvent::Kind::deviceAttributes:
        break;
    case InputEvent::Kind::backgroundColour:
        session_.background_ = event.colour;
        break;
    }
}

CellPosition TerminalSession::start() {
    if (start_) {
        return *start_;
    }
    std::optional<CellPosition> found = link_.knownCursor();
    black_ = traits_.colour;
    if (found) {
        link_.write(sequences_.autowrapOff);
    } else if (traits_.escapes) {
        std::string bytes(sequences_.autowrapOff);
        bytes += sequences_.startQuery;
        found = ask(bytes, traits_.colour);
        // A dark answer gives false; a light one, or none, leaves black on where colour is sent.
        black_ = traits_.colour && !(background_ && !isLight(*background_));
    }
    start_ = found.value_or(CellPosition{1, size_.rows});
    start_->column = std::clamp(start_->column, 1, size_.columns);
    start_->row = std::clamp(start_->row, 1, size_.rows);
    return *start_;
}

std::optional<CellPosition> TerminalSession::ask(std::string_view bytes, bool background) {
    // Old answers are cleared before the write, or a query that times out would return the
    // previous place.
    reported_.reset();
    background_.reset();
    link_.write(bytes);
    const TerminalLink::Millis asked = link_.now();
    decoder_.expectReplies(asked, background);
    const TerminalLink::Millis until = asked + KeyDecoder::replyWait;
    while (decoder_.queriesOwed() > 0 && link_.now() < until) {
        // Events do not wake this wait, so a break or resize stays pending in the link until
        // readKey() reports it.
        switch (link_.wait(until, false)) {
        case TerminalLink::Wake::input:
            read();
            break;
        case TerminalLink::Wake::gone:
            lost();
        case TerminalLink::Wake::timedOut:
        case TerminalLink::Wake::event:
            break;
        }
    }
    if (!reported_) {
        return std::nullopt;
    }
    return CellPosition{std::clamp(reported_->column, 1, size_.columns), std::clamp(reported_->row, 1, size_.rows)};
}

void TerminalSession::read() {
    if (!link_.read(input_)) {
        lost();
    }
}

KeyResult TerminalSession::readKey(Key& key, std::string& output) {
    for (;;) {
        // Queued keys are served before any output is written, so during a burst of typed-ahead
        // keys the caller's output gathers into one write.
        if (queue_.take(key)) {
            return KeyResult::key;
        }
        if (!output.empty()) {
            link_.write(output);
            output.clear();
        }
        switch (link_.wait(decoder_.deadline(), true)) {
        case TerminalLink::Wake::event:
            return KeyResult::woken;
        case TerminalLink::Wake::timedOut:
            decoder_.timeout(link_.now(), input_);
            break;
        case TerminalLink::Wake::input:
            read();
            break;
        case TerminalLink::Wake::gone:
            lost();
        }
    }
}

TerminalChange TerminalSession::takeChange() {
    TerminalChange change;
    change.resized = link_.takeResize();
    change.resumed = link_.takeResumed();
    if (change.resized) {
        // The new size is taken first, since the cursor below is clamped to it.
        size_ = link_.size();
    }
    change.size = size_;
    if (!change.resized && !change.resumed) {
        return change;
    }
    if (std::optional<CellPosition> known = link_.knownCursor()) {
        change.cursor = CellPosition{std::clamp(known->column, 1, size_.columns), std::clamp(known->row, 1, size_.rows)};
    } else if (traits_.escapes) {
        // After a stop the shell has had the terminal in its own modes.
        std::string bytes(change.resumed ? sequences_.autowrapOff : std::string_view{});
        bytes += sequences_.cursorQuery;
        change.cursor = ask(bytes, false);
    }
    return change;
}

void TerminalSession::end(int status) {
    link_.end(status);
    // g++ does not take a virtual [[noreturn]] as never returning; should a
    // link's end ever return, the program still ends.
    std::abort();
}

void TerminalSession::discardTypeahead() {
    // Input not yet used can sit in the link, the queue or the decoder, so each is cleared.
    link_.discardInput();
    queue_.clear();
    decoder_.reset();
}

}  // namespace kadlemor
