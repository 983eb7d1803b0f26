#include "windows/WindowsFileReplacement.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "windows/SystemReason.h"

namespace kadlemor {
namespace {

// The names Windows keeps for its devices in every folder, whatever the
// extension after them.
bool namesDevice(std::wstring_view name) {
    const std::size_t slash = name.find_last_of(L"\\/:");
    if (slash != std::wstring_view::npos) {
        name.remove_prefix(slash + 1);
    }
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') {
        name.remove_suffix(1);
    }
    std::wstring upper;
    for (wchar_t c : name) {
        upper += static_cast<wchar_t>(std::towupper(c));
    }
    for (std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (upper == device) {
            return true;
        }
    }
    return upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) && upper[3] >= L'0' &&
           upper[3] <= L'9';
}

std::string lastReason() { return windowsReason(::GetLastError()); }

// The folder part of a path, with its final separator; empty for a bare name.
std::wstring folderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool setDeleteOnClose(HANDLE file, bool on) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = on ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

std::string WindowsFileReplacement::begin(std::string_view name) {
    discard();
    std::wstring target = widen(name);
    if (namesDevice(target)) {
        return windowsReason(ERROR_INVALID_NAME);
    }
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    replacing_ = attributes != INVALID_FILE_ATTRIBUTES;
    // Read-only is left out: such a file is not replaced at all.
    constexpr DWORD carried = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    oldAttributes_ = replacing_ ? attributes & carried : 0;
    if (!replacing_) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            return windowsReason(error);
        }
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return windowsReason(ERROR_ACCESS_DENIED);
    } else {
        // The file itself, where the name is a link: opened for its
        // attributes alone, which touches no device and no content.
        HANDLE old = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (old == INVALID_HANDLE_VALUE) {
            return lastReason();
        }
        const DWORD type = ::GetFileType(old);
        BY_HANDLE_FILE_INFORMATION information{};
        const bool isFile = type == FILE_TYPE_DISK && ::GetFileInformationByHandle(old, &information) &&
                            (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        std::wstring path(32768, L'\0');
        const DWORD length = isFile && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                                 ? ::GetFinalPathNameByHandleW(old, path.data(), static_cast<DWORD>(path.size()), 0)
                                 : 0;
        ::CloseHandle(old);
        if (!isFile) {
            return windowsReason(type == FILE_TYPE_DISK ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
        }
        if (length > 0 && length < path.size()) {
            target.assign(path.data(), length);
        }
    }
    // ReplaceFileW wants whole paths (wine's refuses a bare name).
    if (DWORD length = ::GetFullPathNameW(target.c_str(), 0, nullptr, nullptr); length > 0) {
        std::wstring full(length, L'\0');
        length = ::GetFullPathNameW(target.c_str(), length, full.data(), nullptr);
        if (length > 0 && length < full.size()) {
            full.resize(length);
            target = std::move(full);
        }
    }
    const std::wstring folder = folderOf(target);
    // A name of its own for each try; CREATE_NEW never opens a file that
    // is there already.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::wstring temporary = folder + L".vysledek-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(attempt) + L".tmp";
        HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return windowsReason(error);
        }
        if (!setDeleteOnClose(file, true)) {
            const std::string reason = lastReason();
            ::CloseHandle(file);
            ::DeleteFileW(temporary.c_str());
            return reason;
        }
        handle_ = file;
        target_ = std::move(target);
        temporary_ = std::move(temporary);
        return {};
    }
    return windowsReason(ERROR_FILE_EXISTS);
}

std::string WindowsFileReplacement::write(std::string_view bytes) {
    if (handle_ == nullptr) {
        return windowsReason(ERROR_INVALID_HANDLE);
    }
    if (const std::uint32_t error = writeWhole(handle_, bytes); error != 0) {
        return windowsReason(error);
    }
    return {};
}

std::string WindowsFileReplacement::commit() {
    if (handle_ == nullptr) {
        return windowsReason(ERROR_INVALID_HANDLE);
    }
    HANDLE file = handle_;
    // ReplaceFileW carries the old file's attributes over on Windows; they
    // are given to the new file first as well, for a system whose
    // ReplaceFileW does not (wine's).
    if (replacing_ && oldAttributes_ != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = oldAttributes_;
        (void)::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    }
    if (!::FlushFileBuffers(file) || !setDeleteOnClose(file, false)) {
        const std::string reason = lastReason();
        discard();
        return reason;
    }
    ::CloseHandle(file);
    handle_ = nullptr;
    bool done = false;
    if (!replacing_) {
        done = ::MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        const DWORD error = ::GetLastError();
        // A file that came meanwhile is replaced as one found at the start.
        replacing_ = !done && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS);
        ::SetLastError(error);
    }
    if (replacing_) {
        // With a backup name a failed replacement leaves each file under a
        // name: without one, a rename that fails half-way leaves the old
        // file gone and the new one beside its place.
        const std::wstring backup = temporary_.substr(0, temporary_.size() - 4) + L".bak";
        done = ::ReplaceFileW(target_.c_str(), temporary_.c_str(), backup.c_str(), 0, nullptr, nullptr) != 0;
        const DWORD error = ::GetLastError();
        if (done) {
            ::DeleteFileW(backup.c_str());
        } else if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            // The old file has the backup's name already: it goes back.
            ::MoveFileExW(backup.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH);
        }
        ::SetLastError(error);
    }
    if (!done) {
        const std::string reason = lastReason();
        ::DeleteFileW(temporary_.c_str());
        temporary_.clear();
        return reason;
    }
    temporary_.clear();
    return {};
}

void WindowsFileReplacement::discard() {
    if (handle_ != nullptr) {
        // Marked to vanish with its handle.
        ::CloseHandle(handle_);
        handle_ = nullptr;
        temporary_.clear();
        return;
    }
    if (!temporary_.empty()) {
        ::DeleteFileW(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace kadlemor
