// The result file's own part, apart from the disk: what it asks of the
// replacement, in which order, and what a refusal at each step leaves.

#include "report/ResultFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kadlemor {
namespace {

// Logs each step; the step named in `refuses` gives the reason "refused".
class LoggedReplacement final : public FileReplacement {
public:
    explicit LoggedReplacement(std::string refuses = {}) : refuses_(std::move(refuses)) {}

    std::string begin(std::string_view name) override { return step("begin " + std::string(name)); }
    std::string write(std::string_view bytes) override {
        ++writes_;
        return step("write " + std::to_string(bytes.size()), "write#" + std::to_string(writes_));
    }
    std::string commit() override { return step("commit"); }
    void discard() override { log.push_back("discard"); }

    std::vector<std::string> log;

private:
    std::string step(std::string entry, std::string name = {}) {
        log.push_back(entry);
        const std::string word = name.empty() ? entry.substr(0, entry.find(' ')) : name;
        return word == refuses_ ? "refused" : "";
    }

    std::string refuses_;
    int writes_ = 0;
};

// 300 bytes: two whole buffers and a rest of 44.
void writeThreeHundred(ResultFile& file) {
    for (int i = 0; i < 3; ++i) {
        file.writeText(std::string(98, 'x'));
        file.endLine();
    }
}

TEST(ResultFileSeam, StepsAndWhatARefusalLeaves) {
    struct Case {
        const char* what;
        ReadStatus before;
        std::string refuses;
        std::vector<std::string> log;
        ReadStatus after;
        std::string reason;
    };
    const Case cases[] = {
        {"all goes well: whole buffers, the rest at the close, then the commit",
         ReadStatus::ok, "",
         {"begin vysledek.txt", "write 128", "write 128", "write 44", "commit"},
         ReadStatus::ok, ""},
        {"refused at the start: nothing more is asked", ReadStatus::ok, "begin",
         {"begin vysledek.txt"}, ReadStatus::failed, "refused"},
        {"a refused write: no more writes, no commit", ReadStatus::ok, "write#2",
         {"begin vysledek.txt", "write 128", "write 128", "discard"}, ReadStatus::failed, "refused"},
        {"the last write refused", ReadStatus::ok, "write#3",
         {"begin vysledek.txt", "write 128", "write 128", "write 44", "discard"},
         ReadStatus::failed, "refused"},
        {"a refused commit", ReadStatus::ok, "commit",
         {"begin vysledek.txt", "write 128", "write 128", "write 44", "commit", "discard"},
         ReadStatus::failed, "refused"},
        {"failed beforehand: nothing is written, the old file stays", ReadStatus::failed, "",
         {"begin vysledek.txt", "discard"}, ReadStatus::failed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggedReplacement replacement(c.refuses);
        ReadStatus status = c.before;
        {
            ResultFile file(status, replacement);
            writeThreeHundred(file);
            file.close();
            EXPECT_EQ(file.failureReason(), c.reason);
        }
        EXPECT_EQ(replacement.log, c.log);
        EXPECT_EQ(status, c.after);
    }
}

// The program ends before the close: the new file goes, nothing is committed.
TEST(ResultFileSeam, AFileLeftUnclosedIsDiscarded) {
    LoggedReplacement replacement;
    ReadStatus status = ReadStatus::ok;
    {
        ResultFile file(status, replacement);
        writeThreeHundred(file);
    }
    EXPECT_EQ(replacement.log,
              (std::vector<std::string>{"begin vysledek.txt", "write 128", "write 128", "discard"}));
}

}  // namespace
}  // namespace kadlemor
