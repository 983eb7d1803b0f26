#pragma once

#include <cstdint>
#include <string>

namespace kadlemor::cp437 {

// The Unicode code point of a code-page-437 byte (32-255; below 32 the
// control codes themselves).
char32_t toUnicode(std::uint8_t byte);

// The code-page-437 byte of a Unicode code point, or -1 where it has none.
int fromUnicode(char32_t codePoint);

// Appends the glyph of a byte as the terminal shows it: UTF-8, or in other
// locales '=' '-' '|' '+' for the line-drawing characters and '?' for the
// rest above 126.
void appendGlyph(std::string& out, std::uint8_t byte, bool utf8);

}  // namespace kadlemor::cp437
