// The result file replaced whole on a Windows file system (run under wine).

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "windows/WindowsFileReplacement.h"

namespace kadlemor {
namespace {

namespace fs = std::filesystem;

// Drives a file replacement through begin, write and commit or discard, and checks what the disk
// holds afterwards. An empty string from a step means success, and other text is the reason it
// failed. The tests name files by relative paths, so the fixture moves the process into a folder
// of its own before each test. Most outcomes are judged twice: by the bytes under the final name
// and by the list of names in the folder, which would betray a leftover temporary file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
// file is closed before a replacement touches it.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in the folder, so that a new file left behind shows.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Each test in a fresh folder of its own, as its working folder.
class WindowsFileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        // Process id and test name together keep parallel runs and neighbouring tests apart. An id
        // can come round again, hence the removal of an old folder first.
        folder_ = fs::temp_directory_path() /
                  ("kadlemor-replace-" + std::to_string(::GetCurrentProcessId()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
    }
    void TearDown() override {
        // Windows will not remove a folder that is a process's current one, so the way back comes
        // first.
        fs::current_path(previous_);
        std::error_code ignored;
        // A file left read-only by a test would resist deletion, so its attributes are reset
        // before the folder goes.
        for (const auto& entry : fs::directory_iterator(folder_, ignored)) {
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(folder_, ignored);
    }
    const fs::path& folder() const { return folder_; }

private:
    fs::path previous_;
    fs::path folder_;
};

TEST_F(WindowsFileReplacementTest, ANewFileHoldsEveryByteAndNothingElseIsLeft) {
    WindowsFileReplacement replacement;
    // 22 bytes of text and 300 of filler, 322 in all, written as 7 and then 315. The CR LF pairs
    // and the bytes above 0x7F would show any translation on the way.
    const std::string bytes = std::string("VYSLEDEK TESTU:\r\n\xC9\xCD\xBB\r\n") + std::string(300, 'x');
    ASSERT_EQ(replacement.begin("vysledek.txt"), "");
    EXPECT_FALSE(fs::exists("vysledek.txt")) << "the name is taken before the commit";
    ASSERT_EQ(replacement.write(bytes.substr(0, 7)), "");
    ASSERT_EQ(replacement.write(bytes.substr(7)), "");
    ASSERT_EQ(replacement.commit(), "");
    EXPECT_EQ(readFile("vysledek.txt"), bytes);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"vysledek.txt"});
}

TEST_F(WindowsFileReplacementTest, AnOldFileIsReplacedWholeAndKeepsItsAttributes) {
    // Longer than the 5 new bytes, so an overwrite in place without truncation would leave a tail
    // of 'o'.
    writeFile("vysledek.txt", std::string(500, 'o'));
    ASSERT_TRUE(::SetFileAttributesW(L"vysledek.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    WindowsFileReplacement replacement;
    ASSERT_EQ(replacement.begin("vysledek.txt"), "");
    ASSERT_EQ(replacement.write("new\r\n"), "");
    // Until the commit the old file is as it was.
    EXPECT_EQ(readFile("vysledek.txt"), std::string(500, 'o'));
    ASSERT_EQ(replacement.commit(), "");
    EXPECT_EQ(readFile("vysledek.txt"), "new\r\n");
    EXPECT_NE(::GetFileAttributesW(L"vysledek.txt") & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"vysledek.txt"});
}

TEST_F(WindowsFileReplacementTest, ADiscardOrAnUncommittedEndLeavesTheOldFileAndNoNewOne) {
    writeFile("vysledek.txt", "old");
    {
        WindowsFileReplacement replacement;
        ASSERT_EQ(replacement.begin("vysledek.txt"), "");
        ASSERT_EQ(replacement.write("half"), "");
        replacement.discard();
        // The same object must be able to begin again after a discard. This second round ends with
        // neither commit nor discard, so the cleanup falls to the destructor at the closing brace.
        ASSERT_EQ(replacement.begin("vysledek.txt"), "");
        ASSERT_EQ(replacement.write("half again"), "");
    }
    EXPECT_EQ(readFile("vysledek.txt"), "old");
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"vysledek.txt"});
}

TEST_F(WindowsFileReplacementTest, AFolderOrADeviceNameIsRefusedWithTheSystemsWords) {
    fs::create_directory("vysledek.txt");
    // The first name is the folder just made; the others are reserved device names, in either
    // letter case and with or without an extension.
    for (const char* name : {"vysledek.txt", "NUL", "con.txt", "LPT1", "aux", "COM3.log"}) {
        WindowsFileReplacement replacement;
        const std::string reason = replacement.begin(name);
        EXPECT_NE(reason, "") << name;
        for (char c : reason) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << name << ": " << reason;
        }
    }
    EXPECT_TRUE(fs::is_directory("vysledek.txt"));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"vysledek.txt"});
}

TEST_F(WindowsFileReplacementTest, AReplacementThatCannotTakeThePlaceIsRemoved) {
    // A read-only old file cannot be replaced; the new file goes, the old
    // one stays.
    writeFile("vysledek.txt", "old");
    // Set before begin, yet begin and write are expected to succeed: the refusal comes only at
    // commit, which must then remove the new file itself.
    ASSERT_TRUE(::SetFileAttributesW(L"vysledek.txt", FILE_ATTRIBUTE_READONLY));
    WindowsFileReplacement replacement;
    ASSERT_EQ(replacement.begin("vysledek.txt"), "");
    ASSERT_EQ(replacement.write("new"), "");
    EXPECT_NE(replacement.commit(), "");
    EXPECT_EQ(readFile("vysledek.txt"), "old");
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"vysledek.txt"});
}

}  // namespace
}  // namespace kadlemor
