// The result file's own part, apart from the disk: what it asks of the
// replacement, in which order, and what a refusal at each step leaves.

#include "report/ResultFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kadlemor {
namespace {

// Logs the steps but for the writes that go through, whose bytes it keeps.
// It refuses, with the reason "refused", the step named in `refuses`:
// "write" refuses every write, "end" the write that carries the last line.
class LoggedReplacement final : public FileReplacement {
public:
    explicit LoggedReplacement(std::string refuses = {}) : refuses_(std::move(refuses)) {}

    std::string begin(std::string_view name) override { return step("begin", "begin " + std::string(name)); }
    std::string write(std::string_view bytes) override {
        const bool refused = refuses_ == "write" || (refuses_ == "end" && (written + std::string(bytes)).ends_with("end\r\n"));
        if (refused) {
            log.push_back("write refused");
            return "refused";
        }
        written += bytes;
        return {};
    }
    std::string commit() override { return step("commit", "commit"); }
    void discard() override { log.push_back("discard"); }

    std::vector<std::string> log;
    std::string written;

private:
    std::string step(const std::string& name, std::string entry) {
        log.push_back(std::move(entry));
        return name == refuses_ ? "refused" : "";
    }

    std::string refuses_;
};

const std::string text = std::string(98, 'x') + "\r\n" + std::string(150, 'y') + "\r\nend\r\n";

void writeText(ResultFile& file) {
    file.writeText(std::string(98, 'x'));
    file.endLine();
    file.writeText(std::string(150, 'y'));
    file.endLine();
    file.writeText("end");
    file.endLine();
}

TEST(ResultFileSeam, StepsAndWhatARefusalLeaves) {
    struct Case {
        const char* what;
        IoStatus before;
        std::string refuses;
        std::vector<std::string> log;
        std::string written;
        IoStatus after;
        std::string reason;
    };
    const Case cases[] = {
        {"all goes well: every byte, then the commit", IoStatus::ok, "",
         {"begin vysledek.txt", "commit"}, text, IoStatus::ok, ""},
        {"refused at the start: nothing more is asked", IoStatus::ok, "begin",
         {"begin vysledek.txt"}, "", IoStatus::failed, "refused"},
        {"a refused write: no more writes, no commit", IoStatus::ok, "write",
         {"begin vysledek.txt", "write refused", "discard"}, "", IoStatus::failed, "refused"},
        {"the last line refused: no commit", IoStatus::ok, "end",
         {"begin vysledek.txt", "write refused", "discard"}, "", IoStatus::failed, "refused"},
        {"a refused commit", IoStatus::ok, "commit",
         {"begin vysledek.txt", "commit", "discard"}, text, IoStatus::failed, "refused"},
        {"failed beforehand: nothing is written, the old file stays", IoStatus::failed, "",
         {"begin vysledek.txt", "discard"}, "", IoStatus::failed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggedReplacement replacement(c.refuses);
        IoStatus status = c.before;
        {
            ResultFile file(status, replacement);
            writeText(file);
            file.close();
            EXPECT_EQ(file.failureReason(), c.reason);
        }
        EXPECT_EQ(replacement.log, c.log);
        if (c.refuses != "end") {
            EXPECT_EQ(replacement.written, c.written);
        }
        EXPECT_EQ(status, c.after);
    }
}

// The program ends before the close: the new file goes, nothing is committed.
TEST(ResultFileSeam, AFileLeftUnclosedIsDiscarded) {
    LoggedReplacement replacement;
    IoStatus status = IoStatus::ok;
    {
        ResultFile file(status, replacement);
        writeText(file);
    }
    EXPECT_EQ(replacement.log, (std::vector<std::string>{"begin vysledek.txt", "discard"}));
}

}  // namespace
}  // namespace kadlemor
