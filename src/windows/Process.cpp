#include "windows/Process.h"

#include <windows.h>
#include <shellapi.h>

#include "windows/SystemReason.h"

namespace kadlemor {
namespace {

// A console is given the characters, whatever its code page; a file or a
// pipe gets the UTF-8 bytes.
bool writeOut(DWORD which, std::string_view text) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        const std::wstring wide = widen(text);
        std::wstring_view left = wide;
        while (!left.empty()) {
            DWORD written = 0;
            if (!::WriteConsoleW(handle, left.data(), static_cast<DWORD>(left.size()), &written, nullptr) ||
                written == 0) {
                return false;
            }
            left.remove_prefix(written);
        }
        return true;
    }
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

}  // namespace

std::vector<std::string> commandLineWords() {
    std::vector<std::string> words;
    int count = 0;
    wchar_t** list = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (list == nullptr) {
        words.emplace_back("kadlemor");
        return words;
    }
    for (int i = 0; i < count; ++i) {
        words.push_back(narrow(list[i]));
    }
    ::LocalFree(list);
    return words;
}

int printText(std::string_view text) {
    if (writeOut(STD_OUTPUT_HANDLE, text)) {
        return 0;
    }
    const std::string reason = windowsReason(::GetLastError());
    (void)writeOut(STD_ERROR_HANDLE, "kadlemor: chyba zapisu na standardni vystup (" + reason + ")\n");
    return 1;
}

void tellFailure(std::string_view text) {
    std::string line = "kadlemor: ";
    line += text;
    line += '\n';
    (void)writeOut(STD_ERROR_HANDLE, line);
}

}  // namespace kadlemor
