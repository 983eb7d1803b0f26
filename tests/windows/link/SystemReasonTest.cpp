// The system's words for an error, as one line of plain ASCII, and the
// command line's words as UTF-8.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "windows/SystemReason.h"

namespace kadlemor {
namespace {

// Checks that the text made for a system error is printable ASCII with no closing stop or space,
// and that text survives the trip between UTF-8 and UTF-16.
TEST(WindowsReason, IsOneLineOfPlainAsciiWithoutTheFinalStop) {
    for (DWORD error : {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_DISK_FULL},
                        DWORD{ERROR_INVALID_NAME}}) {
        const std::string reason = windowsReason(error);
        ASSERT_FALSE(reason.empty()) << error;
        EXPECT_NE(reason.back(), '.') << reason;
        EXPECT_NE(reason.back(), ' ') << reason;
        for (char c : reason) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << error << ": " << reason;
        }
    }
    EXPECT_EQ(windowsReason(ERROR_FILE_NOT_FOUND), "File not found");
}

// 0x2FFFFFFF is 805306367 in decimal, so the number is expected in decimal, not hex.
TEST(WindowsReason, ACodeWithoutWordsIsItsNumber) { EXPECT_EQ(windowsReason(0x2FFFFFFF), "chyba 805306367"); }

TEST(Utf16, RoundTripsAndMalformedBecomesTheReplacement) {
    // Characters of one to four UTF-8 bytes; the last needs a surrogate pair in UTF-16.
    const std::string text = "p\xC5\x99\xC3\xADli\xC5\xA1 \xE2\x95\x94 \xF0\x9F\x98\x80";
    EXPECT_EQ(widen(text), L"p\u0159\u00EDli\u0161 \u2554 \U0001F600");
    EXPECT_EQ(narrow(widen(text)), text);
    // The literal is split because b is a hex digit and would join the \xFF escape.
    EXPECT_EQ(widen("a\xFF" "b"), L"a\uFFFD" L"b");
}

}  // namespace
}  // namespace kadlemor
