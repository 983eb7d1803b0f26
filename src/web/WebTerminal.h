#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/TerminalEnvironment.h"
#include "console/TerminalLink.h"
#include "web/Host.h"

namespace kadlemor {

// The page's terminal (xterm.js) as the session's byte link over the page's
// Host. It speaks UTF-8, colour and every escape sequence, and is sent the
// same bytes as a Linux terminal. Ctrl-C (byte 3) is the break key: the page
// has no signals, so the byte is taken out of the input wherever it comes
// and only sets the break request. A change of the page's size is a resize.
class WebTerminal final : public TerminalLink {
public:
    static constexpr int maxSide = 4096;
    static constexpr std::uint8_t breakByte = 3;

    explicit WebTerminal(Host& host);

    TerminalTraits traits() const override;
    ScreenSize size() override { return size_; }
    Millis now() override { return host_.now(); }
    void write(std::string_view bytes) override { host_.write(bytes); }
    Wake wait(std::optional<Millis> until, bool eventsWake) override;
    bool read(LinkInput& into) override;
    void discardInput() override;
    bool takeBreak() override;
    bool takeResize() override;
    bool takeResumed() override { return false; }
    [[noreturn]] void end(int status) override;

private:
    // The page's size, held to maxSide; the PC's screen where it cannot tell.
    ScreenSize sizeNow();

    Host& host_;
    TerminalSequences sequences_;
    ScreenSize size_;
    // What the page sent that no read took yet, without break bytes.
    std::string arrived_;
    bool breakRequested_ = false;
};

}  // namespace kadlemor
