// Terminals that answer the cursor and the device attributes but never the
// background query (rxvt-unicode, tmux 3.3, GNU screen): the background may
// be light, so the run shows the PC's black screen, and the rows it writes
// are black across, also the intro's, written before the first clear.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

bool onBlack(const CellAttributes& a) { return !a.backgroundDefault && a.background == 0; }

// The first cell of these rows, across the whole width, that is not on
// black; empty when there is none.
std::string firstCellOffBlack(const PtySession& s, int fromRow, int toRow) {
    for (int r = fromRow; r <= toRow; ++r) {
        for (int c = 1; c <= s.columns(); ++c) {
            const CellAttributes a = s.cell(c, r);
            if (!onBlack(a)) {
                return "column " + std::to_string(c) + " row " + std::to_string(r) + " background " +
                       (a.backgroundDefault ? std::string("default") : std::to_string(a.background));
            }
        }
    }
    return "";
}

// Every SGR sequence in the output, in order.
std::vector<std::string> sgrSequences(const std::string& output) {
    std::vector<std::string> found;
    for (std::size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 1)) {
        const std::size_t end = output.find_first_not_of("0123456789;", at + 2);
        if (end != std::string::npos && output[end] == 'm') {
            found.push_back(output.substr(at, end + 1 - at));
        }
    }
    return found;
}

TEST(UnansweredBackground, ShowsTheBlackScreenAndTheIntroRowsBlackAcross) {
    SpawnOptions options;
    options.backgroundColour = "";  // the cursor and the attributes are answered, the background not
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    // The intro is a row longer than the screen: every row shown is its own.
    const int prompt = s.findRow(startPrompt);
    ASSERT_EQ(s.findRow(std::string(bannerTitle)), 1) << dump(s);
    EXPECT_EQ(firstCellOffBlack(s, 1, prompt), "") << "the intro" << dump(s);

    s.type("\r");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
    EXPECT_EQ(firstCellOffBlack(s, 1, s.rows()), "") << "question 1" << dump(s);
    ASSERT_NO_FATAL_FAILURE(answer(s, 1, "5"));
    ASSERT_TRUE(waitForPrompt(s, question(2).prompt)) << dump(s);
    EXPECT_EQ(firstCellOffBlack(s, 1, s.rows()), "") << "question 2" << dump(s);

    // Black comes with the first colour and stays: every reset carries it,
    // and the terminal's own background is never asked for.
    const std::vector<std::string> sgrs = sgrSequences(s.output());
    ASSERT_FALSE(sgrs.empty());
    for (const std::string& sgr : sgrs) {
        EXPECT_TRUE(sgr.rfind("\x1b[0;", 0) != 0 || sgr.rfind("\x1b[0;40;", 0) == 0) << ::testing::PrintToString(sgr);
        EXPECT_EQ(sgr.find("49"), std::string::npos) << ::testing::PrintToString(sgr);
    }
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
    EXPECT_EQ(terminalLeftProblems(s), "");
}

// The tmux found on the path, or empty.
std::string tmuxPath() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string candidate = std::string(rest.substr(0, colon)) + "/tmux";
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return "";
}

// A tmux server of the test's own on its own socket, killed at the end.
class TmuxServer {
public:
    TmuxServer(std::string tmux, std::string socket) : tmux_(std::move(tmux)), socket_(std::move(socket)) {}
    ~TmuxServer() { run("kill-server 2>/dev/null"); }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    // A tmux command; what it printed (standard output), and whether it succeeded.
    bool run(const std::string& command, std::string* printed = nullptr) const {
        const std::string line = "'" + tmux_ + "' -S '" + socket_ + "' -f /dev/null " + command;
        FILE* pipe = ::popen(line.c_str(), "r");
        if (pipe == nullptr) {
            return false;
        }
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            if (printed != nullptr) {
                printed->append(buffer, n);
            }
        }
        const int status = ::pclose(pipe);
        return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string capture(bool withAttributes) const {
        std::string screen;
        run(std::string("capture-pane -p") + (withAttributes ? " -e" : "") + " -t run", &screen);
        return screen;
    }

    bool waitForText(std::string_view text) const {
        const auto deadline = std::chrono::steady_clock::now() + defaultTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (capture(false).find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

private:
    std::string tmux_;
    std::string socket_;
};

// One row of `capture-pane -e`: for each cell captured, its background,
// -1 the default, 0-255 a palette entry, -2 another colour given as RGB.
// The capture only tells changes, also from one row to the next, so the
// background in force is carried over.
std::vector<int> backgrounds(std::string_view line, int& background) {
    std::vector<int> cells;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < line.size() && (line[end] < 0x40 || line[end] > 0x7e)) {
                ++end;
            }
            if (end < line.size() && line[end] == 'm') {
                std::vector<int> ps;
                std::string_view body = line.substr(i + 2, end - i - 2);
                while (true) {
                    const std::size_t sep = body.find_first_of(";:");
                    ps.push_back(std::atoi(std::string(body.substr(0, sep)).c_str()));
                    if (sep == std::string_view::npos) {
                        break;
                    }
                    body.remove_prefix(sep + 1);
                }
                for (std::size_t k = 0; k < ps.size(); ++k) {
                    const int p = ps[k];
                    if (p == 0 || p == 49) {
                        background = -1;
                    } else if (p >= 40 && p <= 47) {
                        background = p - 40;
                    } else if (p >= 100 && p <= 107) {
                        background = p - 100 + 8;
                    } else if ((p == 38 || p == 48) && k + 1 < ps.size()) {
                        const bool indexed = ps[k + 1] == 5;
                        if (p == 48) {
                            if (indexed && k + 2 < ps.size()) {
                                background = ps[k + 2];
                            } else if (!indexed && k + 4 < ps.size()) {
                                background = ps[k + 2] == 0 && ps[k + 3] == 0 && ps[k + 4] == 0 ? 0 : -2;
                            }
                        }
                        k += indexed ? 2 : 4;
                    }
                }
            }
            i = end + 1;
            continue;
        }
        // One cell for each character: skip UTF-8 continuation bytes.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) {
            cells.push_back(background);
        }
        ++i;
    }
    return cells;
}

// The first captured cell in the rows from the one holding `from` to the one
// holding `to` that is not on black; empty when there is none.
std::string firstCapturedOffBlack(const std::string& screen, std::string_view from, std::string_view to) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= screen.size();) {
        const std::size_t end = std::min(screen.find('\n', at), screen.size());
        lines.push_back(screen.substr(at, end - at));
        at = end + 1;
    }
    bool inside = false;
    int checked = 0;
    int background = -1;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const std::vector<int> cells = backgrounds(lines[r], background);
        inside = inside || lines[r].find(from) != std::string::npos;
        if (!inside) {
            continue;
        }
        for (std::size_t c = 0; c < cells.size(); ++c) {
            ++checked;
            if (cells[c] != 0) {
                return "column " + std::to_string(c + 1) + " row " + std::to_string(r + 1) + " background " +
                       std::to_string(cells[c]);
            }
        }
        if (lines[r].find(to) != std::string::npos) {
            return checked > 0 ? "" : "no cell captured";
        }
    }
    return "the rows were not found";
}

// A fresh directory of the test's own, removed at the end.
struct FreshDirectory {
    std::string path = (std::filesystem::temp_directory_path() / "kadlemor-tmux-XXXXXX").string();
    bool made = ::mkdtemp(path.data()) != nullptr;
    ~FreshDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// In tmux 3.3a, which answers the cursor and the attributes itself and
// never the background: every cell the program writes, in the intro and at
// question 1, is on black in tmux's own screen.
TEST(UnansweredBackground, InTmuxEveryWrittenCellIsOnBlack) {
    const std::string tmux = tmuxPath();
    if (tmux.empty()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    const FreshDirectory fresh;
    ASSERT_TRUE(fresh.made);
    const std::string& dir = fresh.path;
    TmuxServer server(tmux, dir + "/socket");
    ASSERT_TRUE(server.run("new-session -d -x 80 -y 25 -s run -c '" + dir +
                           "' 'env -u NO_COLOR LANG=C.UTF-8 LC_ALL=C.UTF-8 " + kadlemorBinary() + "'"));
    ASSERT_TRUE(server.waitForText(startPrompt)) << server.capture(false);
    EXPECT_EQ(firstCapturedOffBlack(server.capture(true), bannerTitle, startPrompt), "")
        << server.capture(true);
    ASSERT_TRUE(server.run("send-keys -t run Enter"));
    const std::string prompt = trimmed(question(1).prompt);
    ASSERT_TRUE(server.waitForText(prompt)) << server.capture(false);
    EXPECT_EQ(firstCapturedOffBlack(server.capture(true), "\u2554", prompt), "") << server.capture(true);
}

// tmux 3.3a inside a light terminal (the harness's, which answers the
// background query white, but tmux does not pass it on): the terminal
// outside shows the intro's rows black across, and question 1's screen all
// black.
TEST(UnansweredBackground, TmuxInsideALightTerminalShowsTheRowsBlackAcross) {
    const std::string tmux = tmuxPath();
    if (tmux.empty()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    SpawnOptions options;
    options.binary = tmux;
    options.backgroundColour = "rgb:ffff/ffff/ffff";
    options.files = {{"tmux.conf", "set -g status off\n"}};
    options.args = {"-S", "socket", "-f", "tmux.conf", "new-session", kadlemorBinary()};
    PtySession s(options);
    TmuxServer server(tmux, s.workDir() + "/socket");
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.settle();
    const int prompt = s.findRow(startPrompt);
    ASSERT_EQ(s.findRow(std::string(bannerTitle)), 1) << dump(s);
    EXPECT_EQ(firstCellOffBlack(s, 1, prompt), "") << "the intro" << dump(s);

    s.type("\r");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
    s.settle();
    EXPECT_EQ(firstCellOffBlack(s, 1, s.rows()), "") << "question 1" << dump(s);
}

}  // namespace
}  // namespace kadlemor::e2e
