/*
 * Drives a Windows console as a terminal: saves its state, switches its modes, carries output and
 * decoded keys, and puts everything back at the end. Opening gathers the handles and the saved
 * state, and only the constructor then changes the console. A probe made there decides for the
 * link's whole life whether output goes out as VT text or is parsed and replayed through console
 * calls. The break handler runs on another thread and shares the handle structure, with atomic
 * flags and an event to wake the waiting thread. A caller waits, then reads keys or takes the
 * break or resize that woke it.
 */
#include "windows/WindowsConsoleLink.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <string_view>

#include "windows/KeyEvents.h"
#include "windows/SystemReason.h"

namespace kadlemor {

// What the break handler needs, which runs on a thread of its own: the
// handles and everything to put back.
struct ConsoleHandles {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    // Signalled by the handler to wake a wait; the flag below is what tells that a break is
    // pending.
    HANDLE breakEvent = nullptr;
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    WORD attribute = 0;
    CONSOLE_CURSOR_INFO cursor{};
    std::atomic<bool> breakRequested{false};
    std::atomic<bool> restored{false};
    // Set just before the first mode change, so that a restore before then has nothing to undo and
    // does nothing.
    std::atomic<bool> modesSet{false};
    bool vt = false;

    ~ConsoleHandles() {
        // The two kinds of handle have different empty values: CreateFileW fails with
        // INVALID_HANDLE_VALUE, CreateEventW with null. This closes handles only; the console's
        // state must have been restored before.
        for (HANDLE handle : {input, output}) {
            if (handle != INVALID_HANDLE_VALUE) {
                ::CloseHandle(handle);
            }
        }
        if (breakEvent != nullptr) {
            ::CloseHandle(breakEvent);
        }
    }

    void restore() {
        // The handler's thread and the main thread may both come here, and the exchange lets just
        // one of them through. `modesSet` is tested first, so that a call made too early does not
        // use up the one restoration.
        if (!modesSet.load() || restored.exchange(true)) {
            return;
        }
        // Must go out before the output mode is put back, while the console still parses
        // sequences. It resets the colours, turns wrapping on and shows the cursor.
        if (vt) {
            // A terminal behind the console (Windows Terminal) keeps its own
            // state of these, which the calls below may not reach.
            constexpr std::wstring_view endSequence = L"\x1b[0m\x1b[?7h\x1b[?25h";
            DWORD written = 0;
            ::WriteConsoleW(output, endSequence.data(), static_cast<DWORD>(endSequence.size()), &written, nullptr);
        }
        ::SetConsoleTextAttribute(output, attribute);
        ::SetConsoleCursorInfo(output, &cursor);
        ::SetConsoleMode(output, outputMode);
        ::SetConsoleMode(input, inputMode);
    }
};

namespace {

// The console of the process's one link, for the break handler. Set while
// the link is open.
std::atomic<ConsoleHandles*> activeHandles{nullptr};

// Runs on a thread the system makes for the event. TRUE ends the handling here; FALSE passes the
// event to the next handler, and the default one ends the process.
BOOL WINAPI onControl(DWORD type) {
    ConsoleHandles* handles = activeHandles.load();
    if (handles == nullptr) {
        return FALSE;
    }
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // As a terminal's line discipline does at its interrupt character,
        // what was typed ahead is dropped.
        ::FlushConsoleInputBuffer(handles->input);
        // The flag is stored before the event is set, so a wait woken by the event finds the break
        // at the top of its loop.
        handles->breakRequested.store(true);
        ::SetEvent(handles->breakEvent);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process has moments left; it ends here, as on a hang-up,
        // without running anything of the main thread's. A result file being
        // written goes with its handle.
        handles->restore();
        ::TerminateProcess(::GetCurrentProcess(), WindowsConsoleLink::hangUpStatus);
        return TRUE;
    default:
        return FALSE;
    }
}

HANDLE openConsole(const wchar_t* name) {
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
}

bool windowOf(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO& info) {
    return ::GetConsoleScreenBufferInfo(output, &info) != 0;
}

// The window's edges are inclusive, hence the + 1: Left 0 and Right 79 give 80 columns. The clamp
// keeps each side from 1 to `maxSide`, so callers never see an empty window.
ScreenSize windowSize(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    const auto side = [](int length) { return std::clamp(length, 1, WindowsConsoleLink::maxSide); };
    return {side(info.srWindow.Right - info.srWindow.Left + 1), side(info.srWindow.Bottom - info.srWindow.Top + 1)};
}

// ENABLE_WRAP_AT_EOL_OUTPUT is left out on purpose of the mode: the console does not wrap by
// itself at the row's end.
constexpr DWORD vtOutput = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;

}  // namespace

// The program's stream carried out with the console's calls, relative to
// the window, for a console that parses no sequence.
class WindowsConsoleLink::Actions final : public ConsoleActions {
public:
    Actions(HANDLE output, WORD attribute) : output_(output), start_(attribute), attribute_(attribute) {}

    void text(std::u16string_view characters) override {
        DWORD written = 0;
        ::WriteConsoleW(output_, characters.data(), static_cast<DWORD>(characters.size()), &written, nullptr);
    }
    void attribute(std::uint16_t word) override {
        attribute_ = word;
        ::SetConsoleTextAttribute(output_, word);
    }
    void carriageReturn() override {
        // The position is asked of the console at each move and not tracked here, since the window
        // can be scrolled or resized at any time. Coordinates are the buffer's, so a row starts at
        // the window's left edge, not at column 0.
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (windowOf(output_, info)) {
            moveTo({info.srWindow.Left, info.dwCursorPosition.Y});
        }
    }
    void lineFeed() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!windowOf(output_, info)) {
            return;
        }
        const SMALL_RECT window = info.srWindow;
        COORD at = info.dwCursorPosition;
        // Above the bottom row only the cursor moves, and it keeps its column; the return to the
        // row's start is a separate action.
        if (at.Y < window.Bottom) {
            ++at.Y;
            moveTo(at);
            return;
        }
        // The window scrolls as the PC's screen does; its new bottom row is
        // blank in the current colours.
        CHAR_INFO fill{};
        fill.Char.UnicodeChar = L' ';
        fill.Attributes = blankAttribute();
        // Rows below the top move up one; the row they leave is filled.
        // (A destination above the buffer's top would be refused.)
        SMALL_RECT below = window;
        ++below.Top;
        // With a window over rows 10 to 34, rows 11 to 34 move to row 10 and row 34 is filled. The
        // window is also the clip rectangle, so buffer rows outside it stay untouched. A window
        // one row high has nothing to move and is blanked instead.
        if (below.Top <= below.Bottom) {
            ::ScrollConsoleScreenBufferW(output_, &below, &window, {window.Left, window.Top}, &fill);
        } else {
            blank({window.Left, window.Top}, window.Right - window.Left + 1);
        }
        moveTo({at.X, window.Bottom});
    }
    void backspace() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        // Stops at the window's left edge, and only moves: the character stepped over stays.
        if (windowOf(output_, info) && info.dwCursorPosition.X > info.srWindow.Left) {
            moveTo({static_cast<SHORT>(info.dwCursorPosition.X - 1), info.dwCursorPosition.Y});
        }
    }
    void home() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (windowOf(output_, info)) {
            moveTo({info.srWindow.Left, info.srWindow.Top});
        }
    }
    void clearWindow() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!windowOf(output_, info)) {
            return;
        }
        // The cursor stays where it is; going to the top left corner is a separate action.
        for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
            blank({info.srWindow.Left, row}, info.srWindow.Right - info.srWindow.Left + 1);
        }
    }
    void eraseToLineEnd() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        // The cursor's own cell is erased too: at column 70 with the right edge at 79, 10 cells
        // are blanked. A cursor right of the window is skipped, as the length would be zero or
        // negative.
        if (windowOf(output_, info) && info.dwCursorPosition.X <= info.srWindow.Right) {
            blank(info.dwCursorPosition, info.srWindow.Right - info.dwCursorPosition.X + 1);
        }
    }
    // This replaces the whole output mode, so processed output stays off in both cases and control
    // characters are left to the methods above.
    void autowrap(bool on) override { ::SetConsoleMode(output_, on ? ENABLE_WRAP_AT_EOL_OUTPUT : 0); }
    void cursorVisible(bool on) override {
        CONSOLE_CURSOR_INFO cursor;
        // Read first, so that changing the visibility keeps the cursor's height.
        if (::GetConsoleCursorInfo(output_, &cursor)) {
            cursor.bVisible = on ? TRUE : FALSE;
            ::SetConsoleCursorInfo(output_, &cursor);
        }
    }

private:
    void moveTo(COORD at) { ::SetConsoleCursorPosition(output_, at); }
    // Fills from the given cell without moving the cursor. The fill runs on into the buffer's next
    // row if the length passes the row's end, so callers limit it to the window.
    void blank(COORD from, int length) {
        DWORD done = 0;
        ::FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(length), from, &done);
        ::FillConsoleOutputAttribute(output_, blankAttribute(), static_cast<DWORD>(length), from, &done);
    }

    // A blank cell takes the current background, as a terminal's erase
    // does; its foreground is the console's own, since it shows no glyph.
    WORD blankAttribute() const { return static_cast<WORD>((attribute_ & ~0x0Fu) | (start_ & 0x0Fu)); }

    HANDLE output_;
    // Lends blank cells its low four bits, the foreground. With 0x07 here and 0x1E current, a
    // blank cell gets 0x17.
    WORD start_;
    WORD attribute_;
};

// Nothing on the console is changed here, so a failure needs no restoring: each early return
// closes what was opened as `handles` goes. The reason is made before that, while GetLastError
// still holds the failed call's code.
std::unique_ptr<WindowsConsoleLink> WindowsConsoleLink::open(std::string& reason) {
    auto handles = std::make_unique<ConsoleHandles>();
    handles->input = openConsole(L"CONIN$");
    if (handles->input == INVALID_HANDLE_VALUE) {
        reason = "CONIN$: " + windowsReason(::GetLastError());
        return nullptr;
    }
    handles->output = openConsole(L"CONOUT$");
    if (handles->output == INVALID_HANDLE_VALUE) {
        reason = "CONOUT$: " + windowsReason(::GetLastError());
        return nullptr;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    // The chain stops at the first call that fails, so the code read below is that call's.
    if (!::GetConsoleMode(handles->input, &handles->inputMode) ||
        !::GetConsoleMode(handles->output, &handles->outputMode) || !windowOf(handles->output, info) ||
        !::GetConsoleCursorInfo(handles->output, &handles->cursor)) {
        reason = windowsReason(::GetLastError());
        return nullptr;
    }
    handles->attribute = info.wAttributes;
    // A manual-reset event, unset at first. It stays signalled until the break is taken, so a
    // break that comes while nobody waits still wakes a later wait.
    handles->breakEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (handles->breakEvent == nullptr) {
        reason = windowsReason(::GetLastError());
        return nullptr;
    }
    return std::unique_ptr<WindowsConsoleLink>(new WindowsConsoleLink(std::move(handles)));
}

// `handles_` is declared first in the class and so is initialised first; the actions and the
// stream read from it.
WindowsConsoleLink::WindowsConsoleLink(std::unique_ptr<ConsoleHandles> handles)
    : handles_(std::move(handles)),
      actions_(std::make_unique<Actions>(handles_->output, handles_->attribute)),
      stream_(handles_->attribute) {
    traits_.utf8 = true;
    const char* noColor = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as not set.
    traits_.colour = noColor == nullptr || *noColor == '\0';
    traits_.escapes = true;

    // The pointer is stored before the handler is registered, so the handler finds the handles
    // from its first call.
    activeHandles.store(handles_.get());
    ::SetConsoleCtrlHandler(onControl, TRUE);
    // Comes before the first mode change: if the window is closed halfway through the set-up, the
    // handler already restores.
    handles_->modesSet.store(true);
    // Keys one by one without echo, Ctrl-C to the handler, the window's size
    // changes as events; the user's own quick-edit and insert settings kept.
    const DWORD kept = handles_->inputMode & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
    ::SetConsoleMode(handles_->input, kept | (kept != 0 ? ENABLE_EXTENDED_FLAGS : 0) | ENABLE_PROCESSED_INPUT |
                                          ENABLE_WINDOW_INPUT);
    // Where the probe fails, the mode is cleared to 0 below: nothing is parsed or wrapped by the
    // console, and `Actions` does every move itself.
    handles_->vt = probeVt();
    if (!handles_->vt) {
        ::SetConsoleMode(handles_->output, 0);
    }
    // The size to compare with from now on, so the first wait does not take the starting size for
    // a change.
    lastSize_ = size();
}

WindowsConsoleLink::~WindowsConsoleLink() {
    // Needs the handles, which close only when the members are destroyed after this body. The
    // handler is unregistered before its pointer is cleared.
    restore();
    ::SetConsoleCtrlHandler(onControl, FALSE);
    activeHandles.store(nullptr);
}

bool WindowsConsoleLink::probeVt() {
    const HANDLE output = handles_->output;
    CONSOLE_SCREEN_BUFFER_INFO before;
    // Asks for at least five columns: four cells written from the left edge leave the cursor in
    // the fifth, still in the same row, where the move can be seen.
    if (!windowOf(output, before) || before.srWindow.Right - before.srWindow.Left < 4 ||
        !::SetConsoleMode(output, vtOutput)) {
        return false;
    }
    // Save cursor and restore cursor: nothing moves where the console parses
    // them, four cells are written where it does not. They are written at
    // the row's start, so that a cursor in the last column cannot hide the
    // difference, and the cells are put back after.
    const COORD at{before.srWindow.Left, before.dwCursorPosition.Y};
    std::array<CHAR_INFO, 4> saved{};
    const COORD savedSize{4, 1};
    SMALL_RECT region{at.X, at.Y, static_cast<SHORT>(at.X + 3), at.Y};
    // The call overwrites `region` with the area it really read, which is why it is set again
    // before the cells are written back.
    const bool haveCells = ::ReadConsoleOutputW(output, saved.data(), savedSize, {0, 0}, &region) != 0;
    ::SetConsoleCursorPosition(output, at);
    constexpr std::wstring_view probe = L"\x1b" L"7" L"\x1b" L"8";
    DWORD written = 0;
    ::WriteConsoleW(output, probe.data(), static_cast<DWORD>(probe.size()), &written, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO after;
    // Where the sequences were printed as characters, the cursor stands to the right of `at`;
    // where they were parsed, it is back on it.
    const bool parsed = windowOf(output, after) && after.dwCursorPosition.X == at.X && after.dwCursorPosition.Y == at.Y;
    if (!parsed && haveCells) {
        region = {at.X, at.Y, static_cast<SHORT>(at.X + 3), at.Y};
        ::WriteConsoleOutputW(output, saved.data(), savedSize, {0, 0}, &region);
    }
    ::SetConsoleCursorPosition(output, before.dwCursorPosition);
    // When this is true the VT mode set above stays on, and `write` relies on it.
    return parsed;
}

ScreenSize WindowsConsoleLink::size() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!windowOf(handles_->output, info)) {
        return {};
    }
    return windowSize(info);
}

std::optional<CellPosition> WindowsConsoleLink::knownCursor() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!windowOf(handles_->output, info)) {
        // Without window information the cursor is taken to be at the start of the bottom row.
        return CellPosition{1, size().rows};
    }
    // Turns buffer coordinates into window ones that count from 1: with Left 0 and Top 120, a
    // cursor at X 12, Y 130 is column 13, row 11. The clamp covers a window scrolled away from its
    // cursor.
    const ScreenSize window = windowSize(info);
    return CellPosition{std::clamp(info.dwCursorPosition.X - info.srWindow.Left + 1, 1, window.columns),
                        std::clamp(info.dwCursorPosition.Y - info.srWindow.Top + 1, 1, window.rows)};
}

TerminalLink::Millis WindowsConsoleLink::now() { return static_cast<Millis>(::GetTickCount64()); }

void WindowsConsoleLink::write(std::string_view bytes) {
    // The stream parses the bytes and calls `actions_` for what it finds. This path reports no
    // failure, as the actions ignore the results of their writes.
    if (!handles_->vt) {
        stream_.feed(bytes, *actions_);
        return;
    }
    wide_.clear();
    utf16_.convert(bytes, wide_);
    const char16_t* from = wide_.data();
    std::size_t left = wide_.size();
    // The console may take fewer characters than offered, so the count it gives moves the start. A
    // write that fails or takes nothing is treated as a lost terminal: `end` restores what it can
    // and does not return.
    while (left > 0) {
        DWORD written = 0;
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(left, 16384));
        if (!::WriteConsoleW(handles_->output, from, part, &written, nullptr) || written == 0) {
            end(hangUpStatus);
        }
        from += written;
        left -= written;
    }
}

// `resized_` is only ever set here and stays set until `takeResize` clears it, so a window that
// grows and shrinks back between two takes still counts as resized once noted.
void WindowsConsoleLink::checkSize() {
    const ScreenSize now = size();
    if (now.columns != lastSize_.columns || now.rows != lastSize_.rows) {
        lastSize_ = now;
        resized_ = true;
    }
}

// Every pass looks at size, break and deadline before it sleeps, and each sleep is at most 250 ms.
// A wait of 600 ms without input thus sleeps about 250, 250 and 100 ms, then gives `timedOut`.
TerminalLink::Wake WindowsConsoleLink::wait(std::optional<Millis> until, bool eventsWake) {
    for (;;) {
        checkSize();
        if (eventsWake && (handles_->breakRequested.load() || resized_)) {
            return Wake::event;
        }
        DWORD timeout = INFINITE;
        if (until) {
            const Millis left = *until - now();
            if (left <= 0) {
                return Wake::timedOut;
            }
            // The cap keeps a distant deadline from being cut by the cast to a DWORD and from
            // becoming INFINITE.
            timeout = static_cast<DWORD>(std::min<Millis>(left, 0x7FFFFFFF));
        }
        // A size change of the window alone sends no event on every console,
        // so the wait looks again now and then.
        const DWORD slice = std::min<DWORD>(timeout, 250);
        const HANDLE objects[] = {handles_->input, handles_->breakEvent};
        // Without `eventsWake` only the input handle is waited on; a break or resize stays noted
        // for a later wait. When both objects are signalled the lower index is reported, so input
        // comes first.
        const DWORD result = ::WaitForMultipleObjects(eventsWake ? 2 : 1, objects, FALSE, slice);
        if (result == WAIT_OBJECT_0) {
            return Wake::input;
        }
        if (result == WAIT_OBJECT_0 + 1) {
            continue;  // the break: seen at the top
        }
        // A slice that ran out goes round again; any other result, such as WAIT_FAILED, means the
        // console can no longer be waited on.
        if (result != WAIT_TIMEOUT) {
            return Wake::gone;
        }
    }
}

bool WindowsConsoleLink::read(LinkInput& into) {
    // The count is taken once, so the loop ends even while keys keep arriving. ReadConsoleInputW
    // blocks on an empty queue, so the loop asks only while counted events remain.
    DWORD available = 0;
    if (!::GetNumberOfConsoleInputEvents(handles_->input, &available)) {
        return false;
    }
    std::array<INPUT_RECORD, 128> records;
    while (available > 0) {
        DWORD taken = 0;
        if (!::ReadConsoleInputW(handles_->input, records.data(),
                                 static_cast<DWORD>(std::min<std::size_t>(available, records.size())), &taken)) {
            return false;
        }
        if (taken == 0) {
            break;
        }
        // The count is unsigned; taking off no more than is left keeps it from wrapping round.
        available -= std::min(available, taken);
        for (DWORD i = 0; i < taken; ++i) {
            const INPUT_RECORD& record = records[i];
            if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                // The event tells the buffer's size, not the window's, so the window is measured
                // afresh.
                checkSize();
                continue;
            }
            if (record.EventType != KEY_EVENT) {
                continue;
            }
            const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
            ConsoleKeyEvent event;
            event.down = key.bKeyDown != 0;
            event.repeat = key.wRepeatCount;
            event.virtualKey = key.wVirtualKeyCode;
            event.scanCode = key.wVirtualScanCode;
            event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
            event.controlKeys = key.dwControlKeyState;
            const KeyEventResult result = decodeKeyEvent(event);
            // A key held down can come as one record: a repeat of 3 hands the key over three
            // times. A result of kind `none` passes through here and adds nothing.
            for (std::uint16_t n = 0; n < result.count; ++n) {
                if (result.kind == KeyEventResult::Kind::key) {
                    into.key(result.key);
                } else if (result.kind == KeyEventResult::Kind::altByte) {
                    // ESC and the key go in with one call, as a pair that belongs together.
                    const std::array<std::uint8_t, 2> pair{27, result.byte};
                    into.bytes(pair);
                }
            }
        }
    }
    return true;
}

void WindowsConsoleLink::discardInput() { ::FlushConsoleInputBuffer(handles_->input); }

bool WindowsConsoleLink::takeBreak() {
    // Tests and clears in one step, as the handler may set the flag at any moment. Several breaks
    // before a take count as one.
    if (!handles_->breakRequested.exchange(false)) {
        return false;
    }
    ::ResetEvent(handles_->breakEvent);
    return true;
}

bool WindowsConsoleLink::takeResize() {
    // Measures first, so that a change is reported even if no wait has run since it happened.
    checkSize();
    const bool resized = resized_;
    resized_ = false;
    return resized;
}

void WindowsConsoleLink::restore() { handles_->restore(); }

void WindowsConsoleLink::end(int status) {
    // ExitProcess unwinds no stack, so the link's destructor cannot be left to do this.
    restore();
    ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace kadlemor
