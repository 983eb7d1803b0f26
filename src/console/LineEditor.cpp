/*
 * Edits one line in place: typing and recall move the length forward, erasing moves it back, and
 * bytes beyond it remain recallable until overwritten.
 */
#include "console/LineEditor.h"

namespace kadlemor {

void LineEditor::type(std::uint8_t code, Echo& echo) {
    buffer_[length_] = code;
    ++length_;
    echo += static_cast<char>(code);
    // Typing over the old line leaves its end alone, so the tail can still be recalled; only text
    // past that end extends it.
    if (length_ > templateEnd_) {
        templateEnd_ = length_;
    }
}

bool LineEditor::feedControl(std::uint8_t code, Echo& echo) {
    switch (code) {
    case 13:
        echo += "\r\n";
        // Fits even a full line: typing and recall stop at 126, leaving indexes 126 and 127.
        buffer_[length_] = 13;
        buffer_[length_ + 1] = 10;
        length_ += 2;
        return true;
    case 8:   // Backspace
    case 19:  // Ctrl-S
        eraseOne(echo);
        return false;
    case 27:  // Esc
    case 1:   // Ctrl-A
        while (eraseOne(echo)) {
        }
        return false;
    case 4:  // Ctrl-D
        recallOne(echo);
        return false;
    case 6:  // Ctrl-F
        while (recallOne(echo)) {
        }
        return false;
    default:
        break;
    }
    return false;
}

bool LineEditor::eraseOne(Echo& echo) {
    if (length_ == 0) {
        return false;
    }
    // The byte itself stays: with no previous line, abc then Esc then Ctrl-F gives abc again.
    --length_;
    echo += "\b \b";
    return true;
}

bool LineEditor::recallOne(Echo& echo) {
    // The previous line's CR (13) stops the recall, because only characters
    // of 32 and above are typed again.
    if (length_ >= templateEnd_ || length_ >= maxTyped || buffer_[length_] < 32) {
        return false;
    }
    echo += static_cast<char>(buffer_[length_]);
    ++length_;
    return true;
}

}  // namespace kadlemor
