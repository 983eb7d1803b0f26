// The code-page-437 table against glibc's own CP437 converter, an oracle
// that shares nothing with the table under test (on Windows, the system's).

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/Cp437.h"

namespace kadlemor {
namespace {

// The code point glibc gives for one code-page-437 byte, or 0 on failure.
char32_t glibcCp437(std::uint8_t byte) {
#ifdef _WIN32
    const char in = static_cast<char>(byte);
    wchar_t out = 0;
    if (::MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, &in, 1, &out, 1) != 1) {
        return 0;
    }
    return static_cast<char32_t>(out);
#else
    iconv_t cd = ::iconv_open("UTF-32LE", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return 0;
    }
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inPointer = in;
    char* outPointer = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const std::size_t done = ::iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft);
    ::iconv_close(cd);
    if (done == static_cast<std::size_t>(-1) || outLeft != 0) {
        return 0;
    }
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
#endif
}

TEST(Cp437, UpperHalfMatchesGlibcAndRoundTrips) {
    ASSERT_NE(glibcCp437(0x80), 0u) << "glibc has no CP437 converter here";
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(cp437::toUnicode(b), glibcCp437(b)) << "byte " << byte;
        EXPECT_EQ(cp437::fromUnicode(glibcCp437(b)), byte) << "byte " << byte;
    }
}

TEST(Cp437, PrintableAsciiIsItselfAndDeleteIsTheHouse) {
    for (int byte = 32; byte <= 126; ++byte) {
        EXPECT_EQ(cp437::toUnicode(static_cast<std::uint8_t>(byte)), static_cast<char32_t>(byte));
    }
    EXPECT_EQ(cp437::toUnicode(0x7F), U'\u2302');
    EXPECT_EQ(cp437::fromUnicode(U'\u2302'), 0x7F);
    EXPECT_EQ(cp437::fromUnicode(U'\u20AC'), -1);  // the euro sign has no byte
}

// The PC's pictures of the bytes 0-31, in order: 0 is a blank. glibc has
// none of them (it maps these bytes to the control codes), so the row is
// written out here.
constexpr std::string_view controlPictures = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";

TEST(Cp437, BytesBelow32ShowThePcPictures) {
    std::string_view rest = controlPictures;
    for (int byte = 0; byte < 32; ++byte) {
        // One UTF-8 character of the row: its lead byte and what follows.
        std::size_t length = 1;
        while (length < rest.size() && (static_cast<unsigned char>(rest[length]) & 0xC0U) == 0x80U) {
            ++length;
        }
        std::string shown;
        cp437::appendGlyph(shown, static_cast<std::uint8_t>(byte), true);
        EXPECT_EQ(shown, rest.substr(0, length)) << "byte " << byte;
        rest.remove_prefix(length);

        std::string plain;
        cp437::appendGlyph(plain, static_cast<std::uint8_t>(byte), false);
        EXPECT_EQ(plain, byte == 0 ? " " : "?") << "byte " << byte;
        // A picture is shown, never typed: it gives no control code.
        if (byte > 0) {
            EXPECT_EQ(cp437::fromUnicode(cp437::toUnicode(static_cast<std::uint8_t>(byte))), -1) << "byte " << byte;
        }
    }
    EXPECT_TRUE(rest.empty());
}

}  // namespace
}  // namespace kadlemor
