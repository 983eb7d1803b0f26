#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/Colours.h"
#include "console/InputQueue.h"
#include "console/KeyDecoder.h"
#include "console/Terminal.h"
#include "console/TerminalEnvironment.h"
#include "web/Host.h"

namespace kadlemor {

// The page's terminal (xterm.js) as the console's Terminal. Its bytes go
// through the program's own key decoder, so keys, Esc and two-part keys mean
// what they mean on Linux; the cursor, background colour and device
// attributes queries are answered by the page's terminal (or, for the colour,
// by the page on its behalf). Ctrl-C (byte 3) is the break key:
// the page has no signals, so the byte is taken out of the input wherever it
// comes and only sets the break request. The terminal speaks UTF-8 and
// colour, and it is sent the same sequences as a Linux terminal.
class WebTerminal final : public Terminal {
public:
    static constexpr int maxSide = 4096;
    static constexpr std::uint8_t breakByte = 3;

    // Sends the start of the run (autowrap off).
    explicit WebTerminal(Host& host);

    ScreenSize size() const override { return size_; }
    TerminalTraits traits() const override { return traits_; }
    CellPosition startCursor() override;
    bool lightBackground() override;
    bool takeResize(ScreenSize& size, std::optional<CellPosition>& cursor) override;
    bool takeResumed() override { return false; }
    void write(std::string_view bytes) override;
    bool keyQueued() const override { return queue_.hasKey(); }
    std::size_t takeQueuedKeys(Key* keys, std::size_t most) override { return queue_.takeKeys(keys, most); }
    KeyResult readKey(Key& key) override;
    bool takeBreakRequest() override;
    void discardTypeahead() override;
    [[noreturn]] void endProgram(int status) override;

private:
    // Feeds what the terminal sent to the decoder; a break byte only sets the
    // break request.
    void feed(const std::string& bytes);
    // Asks where the cursor stands and waits at most the reply bound for the
    // answer, keys typed meanwhile queued in order. At the start the
    // background colour is asked in the same query and wait; after a resize
    // it is not asked again.
    std::optional<CellPosition> askCursor(bool atStart);
    ScreenSize sizeNow();

    Host& host_;
    TerminalTraits traits_;
    TerminalSequences sequences_;
    KeyDecoder decoder_;
    ScreenSize size_;
    InputQueue queue_;
    bool breakRequested_ = false;
    bool startAsked_ = false;
    CellPosition start_;
    bool light_ = false;
};

}  // namespace kadlemor
