#pragma once

// A terminal in memory for the console's and the dialogue's tests: the real
// session over a scripted link whose terminal answers every query at once.
// Typed text goes through the session's key decoder as bytes, one key per
// wait; the dialogue's output is kept apart from the session's own queries.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/TerminalSession.h"
#include "support/ScriptedLink.h"

namespace kadlemor::testing {

class MemoryTerminal {
public:
    explicit MemoryTerminal(ScreenSize size = {}, CellPosition start = {1, 25}, bool utf8 = true)
        : link_(size, TerminalTraits{utf8, true, true}), cursor_(start) {
        link_.answer = [this](ScriptedLink& link, std::string_view query) { answer(link, query); };
    }

    // The session, made when first asked for, so that traits and answers
    // can be set before.
    TerminalSession& session() {
        if (!session_) {
            session_.emplace(link_);
        }
        return *session_;
    }

    void setTraits(TerminalTraits traits) { link_.setTraits(traits); }
    // What the terminal answers to the background query.
    void setLightBackground(bool light) { light_ = light; }

    // Typed text: each byte a key of its own wait; "\r" is Enter.
    void type(std::string_view text) {
        for (char c : text) {
            link_.nextBytes(std::string(1, c));
        }
    }
    // Text typed ahead: its keys arrive in one read.
    void typeAhead(std::string_view text) { link_.nextBytes(std::string(text)); }
    // A key as a platform that decodes keys itself hands it over.
    void press(Key key) { link_.next(ScriptedLink::Arrival::ofKey(key)); }
    // A two-part key (cursor key, function key): code 0 and its scan code.
    void pressTwoPart(std::uint8_t scan) { press(Key{0, scan}); }
    // The break key, in its turn among the keys.
    void pressBreak() { link_.next(ScriptedLink::Arrival::ofSignal(ScriptedLink::Signal::breakKey)); }
    // A signal other than the break key that wakes the wait.
    void wakeWithoutBreak() { link_.next(ScriptedLink::Arrival::ofSignal(ScriptedLink::Signal::wake)); }
    // A break request that is already pending before the next key is taken.
    void requestBreak() { link_.raise(ScriptedLink::Signal::breakKey); }
    // The window took a new size; the terminal answers the next cursor
    // query with `cursor`, or not at all.
    void resize(ScreenSize size, std::optional<CellPosition> cursor = {}) {
        cursor_ = cursor;
        link_.raise(ScriptedLink::Signal::resize, size);
    }
    // The same, while the console waits, in its turn among the keys.
    void resizeDuringWait(ScreenSize size, std::optional<CellPosition> cursor = {}) {
        link_.next(ScriptedLink::Arrival::ofSignal(ScriptedLink::Signal::resize, size, [this, cursor] { cursor_ = cursor; }));
    }
    // The program was stopped and continued.
    void resume() { link_.raise(ScriptedLink::Signal::resume); }
    void resumeDuringWait() { link_.next(ScriptedLink::Arrival::ofSignal(ScriptedLink::Signal::resume)); }

    // The dialogue's bytes, without the session's queries.
    std::string output() const {
        std::string all;
        for (std::size_t i = outputFrom_; i < link_.writes().size(); ++i) {
            if (!isQuery(link_.writes()[i])) {
                all += link_.writes()[i];
            }
        }
        return all;
    }
    void clearOutput() { outputFrom_ = link_.writes().size(); }
    // The dialogue's writes: once per wait at most.
    std::vector<std::string> writes() const {
        std::vector<std::string> dialogue;
        for (const std::string& w : link_.writes()) {
            if (!isQuery(w)) {
                dialogue.push_back(w);
            }
        }
        return dialogue;
    }
    std::size_t writeCount() const { return writes().size(); }
    // How many of the dialogue's bytes had gone out when the last cursor
    // query after a resize was written.
    std::size_t writtenAtResize() const { return writtenAtResize_; }
    std::size_t keysLeft() const { return link_.arrivalsLeft(); }
    bool typeaheadDiscarded() const { return link_.inputDiscarded(); }
    ScriptedLink& link() { return link_; }

private:
    static bool isQuery(std::string_view bytes) { return bytes.find("\x1b[6n") != std::string_view::npos; }

    void answer(ScriptedLink& link, std::string_view query) {
        std::string answers;
        if (cursor_) {
            answers += "\x1b[" + std::to_string(cursor_->row) + ';' + std::to_string(cursor_->column) + 'R';
        }
        if (query.find("\x1b]11;?") != std::string_view::npos) {
            answers += light_ ? "\x1b]11;rgb:ffff/ffff/ffff\x1b\\" : "\x1b]11;rgb:0000/0000/0000\x1b\\";
        } else {
            writtenAtResize_ = output().size();
        }
        answers += "\x1b[?62;22c";
        link.at(link.now(), answers);
    }

    ScriptedLink link_;
    std::optional<TerminalSession> session_;
    std::optional<CellPosition> cursor_;
    bool light_ = false;
    std::size_t outputFrom_ = 0;
    std::size_t writtenAtResize_ = 0;
};

}  // namespace kadlemor::testing
