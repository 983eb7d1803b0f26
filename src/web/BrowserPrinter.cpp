/*
 * Gathers the printout as raw bytes and converts it in one go when it finishes, so the page sees
 * one whole text.
 */
#include "web/BrowserPrinter.h"

#include <cstdint>

#include "console/Cp437.h"

namespace kadlemor {

BrowserPrinter::BrowserPrinter(IoStatus& status, Host& host)
    : GuardedChannel(status), host_(host) {}

void BrowserPrinter::takeText(std::string_view text) { bytes_ += text; }

void BrowserPrinter::takeLineEnd() { bytes_ += "\r\n"; }

void BrowserPrinter::finishPrintout() {
    if (!failed()) {
        if (std::string reason = host_.print(printoutText(bytes_)); !reason.empty()) {
            fail(std::move(reason));
        }
    }
    // Cleared after a failure too, so that the next printout starts empty.
    bytes_.clear();
}

std::string printoutText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        // Drops a CR only directly before LF; a lone CR goes to appendGlyph like other bytes.
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            continue;
        }
        if (byte == '\n') {
            text += '\n';
        } else {
            cp437::appendGlyph(text, byte, true);
        }
    }
    return text;
}

}  // namespace kadlemor
