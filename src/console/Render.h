#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kadlemor {

// Turns the screen's changes into terminal bytes. It remembers the attribute
// last sent, so colour goes out only when the next cell written differs.
class Renderer {
public:
    explicit Renderer(bool utf8) : utf8_(utf8) {}

    // A glyph at the terminal's cursor in `attribute`; `wrapped` when it was
    // written in the last column.
    void glyph(std::string& out, std::uint8_t byte, std::uint8_t attribute, bool wrapped);
    void carriageReturn(std::string& out) const;
    void lineFeed(std::string& out) const;
    void backspace(std::string& out) const;
    // The whole screen blank in `attribute`, the cursor home.
    void clear(std::string& out, std::uint8_t attribute);

    // The SGR sequence that takes the terminal from the attribute last sent
    // to `attribute`; nothing when they show alike.
    void select(std::string& out, std::uint8_t attribute);

private:
    bool utf8_;
    std::optional<std::uint8_t> lastSent_;
};

}  // namespace kadlemor
