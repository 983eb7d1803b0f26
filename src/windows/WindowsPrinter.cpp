#include "windows/WindowsPrinter.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <vector>

#include "windows/SystemReason.h"

namespace kadlemor {

WindowsPrinter::WindowsPrinter(IoStatus& status, std::wstring port) : GuardedChannel(status) {
    if (port.empty()) {
        return;
    }
    HANDLE file = ::CreateFileW(port.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        port_ = file;
    }
}

WindowsPrinter::~WindowsPrinter() {
    endDocument(false);
    if (port_ != nullptr) {
        ::CloseHandle(port_);
    }
}

void WindowsPrinter::takeText(std::string_view text) { line_ += text; }

void WindowsPrinter::takeLineEnd() {
    line_ += "\r\n";
    send(line_);
    line_.clear();
}

void WindowsPrinter::finishPrintout() {
    if (!line_.empty() && !failed()) {
        send(line_);
    }
    line_.clear();
    endDocument(!failed());
}

bool WindowsPrinter::startDocument() {
    DWORD length = 0;
    ::GetDefaultPrinterW(nullptr, &length);
    if (length == 0) {
        fail(windowsReason(::GetLastError()));
        return false;
    }
    std::vector<wchar_t> name(length);
    if (!::GetDefaultPrinterW(name.data(), &length)) {
        fail(windowsReason(::GetLastError()));
        return false;
    }
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{};
    defaults.pDatatype = const_cast<wchar_t*>(L"RAW");
    defaults.DesiredAccess = PRINTER_ACCESS_USE;
    if (!::OpenPrinterW(name.data(), &printer, &defaults)) {
        fail(windowsReason(::GetLastError()));
        return false;
    }
    DOC_INFO_1W document{};
    document.pDocName = const_cast<wchar_t*>(L"kadlemor");
    document.pDatatype = const_cast<wchar_t*>(L"RAW");
    if (::StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&document)) == 0) {
        fail(windowsReason(::GetLastError()));
        ::ClosePrinter(printer);
        return false;
    }
    printer_ = printer;
    pageStarted_ = ::StartPagePrinter(printer) != 0;
    return true;
}

void WindowsPrinter::send(std::string_view bytes) {
    if (port_ != nullptr) {
        if (const std::uint32_t error = writeWhole(port_, bytes); error != 0) {
            fail(windowsReason(error));
        }
        return;
    }
    if (printer_ == nullptr && !startDocument()) {
        return;
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WritePrinter(printer_, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                            &written)) {
            fail(windowsReason(::GetLastError()));
            return;
        }
        if (written == 0) {
            fail(windowsReason(ERROR_WRITE_FAULT));
            return;
        }
        bytes.remove_prefix(std::min<std::size_t>(written, bytes.size()));
    }
}

void WindowsPrinter::endDocument(bool keep) {
    if (printer_ == nullptr) {
        return;
    }
    HANDLE printer = printer_;
    printer_ = nullptr;
    if (pageStarted_) {
        ::EndPagePrinter(printer);
        pageStarted_ = false;
    }
    // A printout that failed half-way is taken back out of the queue rather
    // than printed in part.
    if (!keep) {
        ::AbortPrinter(printer);
    } else if (!::EndDocPrinter(printer)) {
        fail(windowsReason(::GetLastError()));
    }
    ::ClosePrinter(printer);
}

}  // namespace kadlemor
