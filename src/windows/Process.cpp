#include "windows/Process.h"

#include <windows.h>
#include <shellapi.h>

#include "windows/SystemReason.h"

namespace kadlemor {
namespace {

// A console is given the characters, whatever its code page; a file or a
// pipe gets the UTF-8 bytes. Nothing is allocated, so the words for a
// program out of memory still go out: the characters are made a piece at a
// time on the stack, each piece ending on a whole UTF-8 sequence.
bool writeOut(DWORD which, std::string_view text) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        constexpr std::size_t piece = 256;
        wchar_t wide[piece];
        while (!text.empty()) {
            std::size_t take = text.size() < piece ? text.size() : piece;
            // Back off to the start of a sequence cut at the piece's end.
            if (take < text.size()) {
                std::size_t start = take;
                while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
                    --start;
                }
                take = start > 0 ? start : take;
            }
            const int count = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(take), wide,
                                                    static_cast<int>(piece));
            std::wstring_view left(wide, count > 0 ? static_cast<std::size_t>(count) : 0);
            while (!left.empty()) {
                DWORD written = 0;
                if (!::WriteConsoleW(handle, left.data(), static_cast<DWORD>(left.size()), &written, nullptr) ||
                    written == 0) {
                    return false;
                }
                left.remove_prefix(written);
            }
            text.remove_prefix(take);
        }
        return true;
    }
    if (const std::uint32_t error = writeWhole(handle, text); error != 0) {
        ::SetLastError(error);
        return false;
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
    if (writeOut(STD_ERROR_HANDLE, "kadlemor: ")) {
        (void)writeOut(STD_ERROR_HANDLE, text);
        (void)writeOut(STD_ERROR_HANDLE, "\n");
    }
}

}  // namespace kadlemor
