/*
 * Gives the Windows code its shared helpers: error codes turned into short ASCII text, whole
 * buffers written through a handle, and text converted between UTF-8 and UTF-16. The functions
 * keep no state between calls and do not call each other. Writing reports failure as an error
 * code, which a caller can hand on to the function that words it.
 */
#include "windows/SystemReason.h"

#include <windows.h>

namespace kadlemor {

std::uint32_t writeWhole(void* handle, std::string_view bytes) {
    // Each pass offers at most 1 MiB, so the length fits a DWORD, and drops only what was taken.
    // 2.5 MiB goes out as 1, 1 and 0.5 MiB if each call takes its whole part. Empty input makes no
    // call and gives 0.
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD part = static_cast<DWORD>(bytes.size() < (1u << 20) ? bytes.size() : (1u << 20));
        if (!::WriteFile(handle, bytes.data(), part, &written, nullptr)) {
            return ::GetLastError();
        }
        // A success that took nothing would otherwise repeat this loop without end.
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        bytes.remove_prefix(written);
    }
    return 0;
}

std::string windowsReason(std::uint32_t error) {
    wchar_t* text = nullptr;
    // English where the system has it, so that the reason reads as the
    // C locale's strerror does on other systems; the user's language else.
    DWORD length = 0;
    for (DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
        // The system allocates the buffer and stores its address in `text`, hence the cast and the
        // LocalFree below. Inserts such as %1 stay as they are, since no arguments are passed.
        length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                  nullptr, error, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        if (length != 0) {
            break;
        }
    }
    std::string reason;
    for (DWORD i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        // Only printable ASCII: a message in another language loses its
        // accents, never gains a control.
        if (c >= 0x20 && c < 0x7F) {
            reason += static_cast<char>(c);
        } else if (c == L'\r' || c == L'\n' || c == L'\t') {
            reason += ' ';
        }
    }
    if (text != nullptr) {
        ::LocalFree(text);
    }
    // "Access is denied. " loses its space, then its stop.
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    // Reached when both lookups fail, and also when a message held nothing that the ASCII filter
    // keeps.
    if (reason.empty()) {
        reason = "chyba " + std::to_string(error);
    }
    return reason;
}

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // The first call only measures. The length is passed explicitly, so no terminating null is
    // counted or written.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf16.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace kadlemor
