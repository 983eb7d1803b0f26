#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/TerminalLink.h"
#include "windows/ConsoleStream.h"

namespace kadlemor {

struct ConsoleHandles;

// The terminal link on a Windows console: CONIN$ and CONOUT$, never the
// standard handles. Output goes as VT where the console parses it (a probe
// at start-up, which leaves the cursor and the cells where they were), and
// through the console's own calls where it does not; the console's own wrap
// at the row's end is off on both. Keys come from ReadConsoleInputW as keys
// already decoded. Ctrl-C and Ctrl-Break set the break and wake the wait;
// closing the window, logging off and shutting down put the console back and
// end the process with status 129. The console's modes, attribute and cursor
// are taken at the start and put back on every way out.
class WindowsConsoleLink final : public TerminalLink {
public:
    static constexpr int maxSide = 4096;
    static constexpr int hangUpStatus = 129;

    // Opens the console and sets its modes; empty, with the reason, where
    // the process has no console.
    static std::unique_ptr<WindowsConsoleLink> open(std::string& reason);
    ~WindowsConsoleLink() override;
    WindowsConsoleLink(const WindowsConsoleLink&) = delete;
    WindowsConsoleLink& operator=(const WindowsConsoleLink&) = delete;

    TerminalTraits traits() const override { return traits_; }
    ScreenSize size() override;
    std::optional<CellPosition> knownCursor() override;
    Millis now() override;

    void write(std::string_view bytes) override;
    Wake wait(std::optional<Millis> until, bool eventsWake) override;
    bool read(LinkInput& into) override;
    void discardInput() override;

    bool takeBreak() override;
    bool takeResize() override;
    bool takeResumed() override { return false; }

    [[noreturn]] void end(int status) override;
    // Puts the console back as it was found, without ending: for a failure
    // that is told on standard error afterwards. Idempotent.
    void restore();

private:
    class Actions;

    explicit WindowsConsoleLink(std::unique_ptr<ConsoleHandles> handles);
    bool probeVt();
    // Notes a change of the window's size as a resize.
    void checkSize();

    std::unique_ptr<ConsoleHandles> handles_;
    std::unique_ptr<Actions> actions_;
    TerminalTraits traits_;
    ConsoleStream stream_;
    Utf16Stream utf16_;
    std::u16string wide_;
    ScreenSize lastSize_;
    bool resized_ = false;
};

}  // namespace kadlemor
