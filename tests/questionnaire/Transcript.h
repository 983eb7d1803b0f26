#pragma once

// Reads the bytes a console sent to a MemoryTerminal back as lines: SGR
// sequences are stripped and turned into the PC colour of every glyph, the
// clear sequence is counted, CR LF splits the lines. Text stays UTF-8, so
// tests compare it with literals like "╔══╗".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/DialogueTexts.h"
#include "support/Sgr.h"
#include "support/Text.h"

namespace kadlemor::testing {

struct ShownLine {
    std::string text;
    // The PC colour of each glyph, as setColour takes it: 0-15, plus 16
    // when blinking.
    std::vector<int> colours;

    // The one colour of all glyphs; -1 for an empty line or mixed colours.
    int colour() const {
        if (colours.empty()) {
            return -1;
        }
        for (int c : colours) {
            if (c != colours.front()) {
                return -1;
            }
        }
        return colours.front();
    }
};

struct Transcript {
    std::vector<ShownLine> lines;  // the last one is the unfinished line
    // Index into lines at which each clear happened.
    std::vector<std::size_t> clears;

    std::vector<std::string> texts(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < lines.size(); ++i) {
            out.push_back(lines[i].text);
        }
        return out;
    }
};

inline Transcript readTranscript(std::string_view bytes) {
    Transcript t;
    t.lines.emplace_back();
    SgrAttributes attributes;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) {
                ++j;
            }
            const std::string_view params = bytes.substr(i + 2, j - i - 2);
            const char final = j < bytes.size() ? bytes[j] : '\0';
            if (final == 'm') {
                for (int parameter : sgrParameters(params)) {
                    applySgr(parameter, attributes);
                }
            } else if (final == 'J') {
                t.clears.push_back(t.lines.size() - 1);
            }
            i = j + 1;
            continue;
        }
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c == '\n') {
            t.lines.emplace_back();
            ++i;
            continue;
        }
        // One glyph: an ASCII byte or a whole UTF-8 sequence.
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(c);
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        t.lines.back().text.append(bytes.substr(i, length));
        // The terminal's own colour is the console's light grey.
        const int foreground = attributes.foreground < 0 ? 7 : attributes.foreground;
        t.lines.back().colours.push_back(foreground + (attributes.blink ? 16 : 0));
        i += length;
    }
    return t;
}

// How many invalid-value messages the console showed.
inline std::size_t invalidBlocks(std::string_view bytes) {
    std::size_t blocks = 0;
    for (const ShownLine& line : readTranscript(bytes).lines) {
        blocks += line.text == fixtures::invalidValue ? 1U : 0U;
    }
    return blocks;
}

}  // namespace kadlemor::testing
