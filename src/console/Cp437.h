#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kadlemor::cp437 {

// Returns the Unicode code point of the glyph the PC shows for a byte. Below
// 32 these are the pictures (a smiley for 1, a note for 13, ...), and 0 shows
// as a blank.
char32_t toUnicode(std::uint8_t byte);

// Returns the code-page-437 byte of a typed Unicode character, or -1 where
// there is none. ASCII maps to itself. The pictures of 0-31 give no byte,
// because a typed character must never turn into a control code.
int fromUnicode(char32_t codePoint);

// Appends the glyph of a byte as the terminal shows it. That is UTF-8; in
// other locales ASCII stays itself, the line-drawing characters become
// '=' '-' '|' '+', 0 a blank and every other byte '?'.
void appendGlyph(std::string& out, std::uint8_t byte, bool utf8);

// The same encodings, made ahead of time for every byte. A glyph needs at
// most three bytes; the fourth holds its length, so that an entry is one
// aligned word, copied whole.
struct alignas(4) EncodedGlyph {
    std::array<char, 4> bytes{};
    std::size_t length() const { return static_cast<std::uint8_t>(bytes[3]); }
};
using GlyphTable = std::array<EncodedGlyph, 256>;
const GlyphTable& glyphTable(bool utf8);

}  // namespace kadlemor::cp437

namespace kadlemor::box {

// The code-page-437 bytes of the frames: double lines, and the single
// vertical line with the junctions that meet it.
inline constexpr char topLeft = '\xC9';          // ╔
inline constexpr char topRight = '\xBB';         // ╗
inline constexpr char bottomLeft = '\xC8';       // ╚
inline constexpr char bottomRight = '\xBC';      // ╝
inline constexpr char horizontal = '\xCD';       // ═
inline constexpr char vertical = '\xBA';         // ║
inline constexpr char leftTee = '\xCC';          // ╠
inline constexpr char rightTee = '\xB9';         // ╣
inline constexpr char topTee = '\xCB';           // ╦
inline constexpr char bottomTee = '\xCA';        // ╩
inline constexpr char cross = '\xCE';            // ╬
inline constexpr char singleVertical = '\xB3';   // │
inline constexpr char singleTopTee = '\xD1';     // ╤
inline constexpr char singleCross = '\xD8';      // ╪
inline constexpr char singleBottomTee = '\xCF';  // ╧

}  // namespace kadlemor::box
