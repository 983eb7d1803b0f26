#pragma once

// Text helpers the unit and end-to-end tests share: building expected lines
// and reading lines back. Nothing here knows the program.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kadlemor::testing {

// The piece, so many times over.
inline std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// The text without its trailing blanks.
inline std::string trimmed(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

// Screen columns of a UTF-8 text: one per character.
constexpr int columnsOf(std::string_view utf8) {
    int n = 0;
    for (char c : utf8) {
        n += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    }
    return n;
}

// Every line with its line end behind it.
inline std::string joinLines(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += end;
    }
    return text;
}

// The lines of a text that end with the line end, without it; a rest after
// the last line end is left out.
inline std::vector<std::string> linesOf(std::string_view text, std::string_view end = "\n") {
    std::vector<std::string> lines;
    for (std::size_t at = text.find(end); at != std::string_view::npos; at = text.find(end)) {
        lines.emplace_back(text.substr(0, at));
        text.remove_prefix(at + end.size());
    }
    return lines;
}

// The lines of several parts, one after the other.
inline std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const std::vector<std::string>& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace kadlemor::testing
