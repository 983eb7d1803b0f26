/*
 * Collects the report's bytes in a fixed buffer and passes them on in blocks to a file
 * replacement, which the close commits or, after a failure, discards.
 */
#include "report/ResultFile.h"

#include <string>

namespace kadlemor {

ResultFile::ResultFile(IoStatus& status, FileReplacement& replacement)
    : GuardedChannel(status), replacement_(replacement) {
    // A failed begin leaves open_ false, so neither close nor the destructor touches the
    // replacement.
    if (std::string reason = replacement_.begin(fileName); !reason.empty()) {
        fail(std::move(reason));
        return;
    }
    open_ = true;
}

ResultFile::~ResultFile() {
    if (open_) {
        replacement_.discard();
    }
}

void ResultFile::takeText(std::string_view text) { put(text); }

void ResultFile::takeLineEnd() { put("\r\n"); }

void ResultFile::close() {
    if (!open_) {
        return;
    }
    // Cleared first, so that a second close does nothing and the destructor does not discard a
    // committed file.
    open_ = false;
    if (!failed()) {
        flush();
    }
    if (!failed()) {
        if (std::string reason = replacement_.commit(); !reason.empty()) {
            fail(std::move(reason));
        }
    }
    if (failed()) {
        replacement_.discard();
    }
}

// Starting from an empty buffer, 300 bytes go out as two blocks of 128 and leave 44 waiting.
void ResultFile::put(std::string_view bytes) {
    while (!bytes.empty() && !failed()) {
        std::size_t room = buffer_.size() - used_;
        std::size_t n = bytes.size() < room ? bytes.size() : room;
        bytes.copy(buffer_.data() + used_, n);
        used_ += n;
        bytes.remove_prefix(n);
        if (used_ == buffer_.size()) {
            flush();
        }
    }
}

void ResultFile::flush() {
    if (used_ > 0) {
        if (std::string reason = replacement_.write(std::string_view(buffer_.data(), used_));
            !reason.empty()) {
            fail(std::move(reason));
        }
    }
    // Emptied even after a failed write, so put always finds room.
    used_ = 0;
}

}  // namespace kadlemor
