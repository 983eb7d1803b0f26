#include "report/ResultFile.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "console/Console.h"
#include "questionnaire/QuestionEngine.h"
#include "report/ReportTestSupport.h"
#include "report/ResultOffers.h"
#include "support/MemoryTerminal.h"
#include "support/WriteStandIn.h"
#include "system/PosixFileReplacement.h"
#include "system/PrinterChannel.h"

namespace kadlemor {
namespace {

namespace fs = std::filesystem;

using testing::blinkingRed;
using testing::Dialogue;
using testing::screenRow;

constexpr const char* name = "vysledek.txt";

// The golden file, for a total whose field is given.
std::string expectedFile(std::string_view field) { return fixtures::resultFile(field); }

// The same 31 lines that the file offer writes, onto a given file channel.
void writeThirtyOneLines(ResultFile& file, std::int16_t total) {
    file.writeText(testing::warningLine1);
    file.endLine();
    file.writeText(testing::warningLine2);
    file.endLine();
    file.endLine();
    ResultReport(total).writeDocument(file);
}

void writeFile(const fs::path& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Files a replacement left behind: every hidden name below the directory.
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().filename().string().front() == '.') {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

// The umask for one scope.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

constexpr std::uint8_t white = 0x0F;

class ResultFileTest : public testing::InTempDirectory {};

TEST_F(ResultFileTest, FileOfferWritesThirtyOneLines) {
    Dialogue d;
    d.terminal.type("a\r");
    d.terminal.type("k");

    PosixFileReplacement disk;
    offerResultFile(d.engine, d.console, disk, 1234);

    std::string bytes = testing::readFile(name);
    EXPECT_EQ(bytes, expectedFile(" 1234"));
    EXPECT_EQ(bytes.size(), 2103U);
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});

    EXPECT_EQ(screenRow(d.console, 1), std::string(testing::fileOffer) + "a");
    EXPECT_EQ(screenRow(d.console, 2), testing::fileWritten);
    EXPECT_EQ(d.console.cell(1, 2).attribute, white);
    EXPECT_EQ(screenRow(d.console, 3), testing::continuePrompt);
    EXPECT_EQ(d.console.cell(1, 3).attribute, blinkingRed);
    EXPECT_EQ(d.console.cursor().row, 4);
    EXPECT_EQ(d.console.attribute(), white);
    EXPECT_EQ(d.terminal.keysLeft(), 0U);
}

TEST_F(ResultFileTest, AnswerNoLeavesNoFile) {
    Dialogue d;
    d.terminal.type("ne\r");
    PosixFileReplacement disk;
    offerResultFile(d.engine, d.console, disk, 1234);
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(screenRow(d.console, 2), "");
    EXPECT_EQ(d.console.cursor().row, 2);
}

// A directory name long enough that a path through it is longer than the
// size the system gives for its links to open files.
const std::string longDirectory(80, 'd');
const std::string inLongDirectory = longDirectory + "/real.txt";

struct Replacement {
    const char* what;
    // Sets up the directory before the file is written.
    std::function<void(const fs::path& dir)> prepare;
    // Where the text must land, relative to the directory.
    const char* lands;
    mode_t mode;
};

// The new file takes the old one's place whole: its permissions where there
// was one (else those of a plain create under the umask), at the end of the
// links the name starts, the links themselves left as they were.
TEST_F(ResultFileTest, NewFileTakesTheOldOnesPlace) {
    int held = -1;
    const Replacement cases[] = {
        {"no file yet", [](const fs::path&) {}, "vysledek.txt", 0640},
        {"a longer old file",
         [](const fs::path&) { writeFile(name, std::string(5000, 'x'), 0604); }, "vysledek.txt", 0604},
        {"a relative link into a subdirectory",
         [](const fs::path&) {
             fs::create_directory("sub");
             writeFile("sub/real.txt", "old", 0600);
             fs::create_symlink("sub/real.txt", name);
         },
         "sub/real.txt", 0600},
        {"a chain of links that ends in an absolute one",
         [](const fs::path& dir) {
             fs::create_directory("far");
             writeFile("far/target.txt", std::string(3000, 'y'), 0620);
             fs::create_symlink(dir / "far/target.txt", "far/hop");
             fs::create_symlink("far/hop", name);
         },
         "far/target.txt", 0620},
        {"a link to a file not there yet",
         [](const fs::path&) {
             fs::create_directory("sub");
             fs::create_symlink("sub/new.txt", name);
         },
         "sub/new.txt", 0640},
        // Such a link's size is not the length of its text.
        {"a link to a file held open, through the system's list of open files",
         [&held](const fs::path&) {
             fs::create_directory(longDirectory);
             writeFile(inLongDirectory, "old", 0600);
             held = ::open(inLongDirectory.c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_GE(held, 0);
             fs::create_symlink("/proc/self/fd/" + std::to_string(held), name);
         },
         inLongDirectory.c_str(), 0600},
    };
    for (const Replacement& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir())) {
            fs::remove_all(entry.path());
        }
        c.prepare(dir());
        const bool linked = fs::is_symlink(name);
        const fs::path linkTarget = linked ? fs::read_symlink(name) : fs::path();

        ScopedUmask umask(027);
        IoStatus status = IoStatus::ok;
        {
            PosixFileReplacement disk;
            ResultFile file(status, disk);
            writeThirtyOneLines(file, -10000);
            file.close();
            EXPECT_TRUE(file.failureReason().empty()) << file.failureReason();
        }
        EXPECT_EQ(status, IoStatus::ok);
        const std::string bytes = testing::readFile(c.lands);
        EXPECT_EQ(bytes, expectedFile("-10000"));
        // The six-column total makes line 11 80 characters long.
        EXPECT_NE(bytes.find(testing::totalLine("-10000") + "\r\n"), std::string::npos);
        EXPECT_EQ(modeOf(c.lands), c.mode);
        EXPECT_EQ(fs::is_symlink(name), linked);
        if (linked) {
            EXPECT_EQ(fs::read_symlink(name), linkTarget);
        }
        EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
    }
    if (held >= 0) {
        ::close(held);
    }
}

// While it is written the new file is its owner's alone, whatever the umask
// and the old file allow; it gets their permissions only at the end.
TEST_F(ResultFileTest, NewFileIsPrivateWhileWritten) {
    struct Case {
        const char* what;
        mode_t umask;
        int oldMode;  // -1: no old file
        mode_t final;
    };
    const Case cases[] = {
        {"no file yet, umask 022", 022, -1, 0644},
        {"no file yet, umask 0", 0, -1, 0666},
        {"an old file anyone may read", 022, 0644, 0644},
        {"an old file anyone may write", 077, 0666, 0666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove(name, ignored);
        if (c.oldMode >= 0) {
            writeFile(name, "old", static_cast<mode_t>(c.oldMode));
        }
        ScopedUmask umask(c.umask);
        std::vector<mode_t> whileWritten;
        IoStatus status = IoStatus::ok;
        {
            testing::WriteStandIn io([&whileWritten](int fd, const char* data, std::size_t size) {
                struct stat info {};
                ::fstat(fd, &info);
                whileWritten.push_back(info.st_mode & 07777);
                return ::write(fd, data, size);
            });
            PosixFileReplacement disk(io);
            ResultFile file(status, disk);
            writeThirtyOneLines(file, 1);
            file.close();
        }
        EXPECT_EQ(status, IoStatus::ok);
        ASSERT_FALSE(whileWritten.empty());
        for (mode_t mode : whileWritten) {
            EXPECT_EQ(mode, 0600U);
        }
        EXPECT_EQ(modeOf(name), c.final);
        // The look at the umask leaves it as it was, for the next file and
        // the spooler.
        const mode_t after = ::umask(c.umask);
        EXPECT_EQ(after, c.umask);
    }
}

// Root replacing another user's result leaves it theirs, owner and group,
// rather than take it over.
TEST_F(ResultFileTest, ReplacedFileKeepsItsOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file away";
    }
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    writeFile(name, "old", 0640);
    ASSERT_EQ(::chown(name, nobody, nogroup), 0);
    IoStatus status = IoStatus::ok;
    PosixFileReplacement disk;
    ResultFile file(status, disk);
    writeThirtyOneLines(file, 1);
    file.close();
    EXPECT_EQ(status, IoStatus::ok) << file.failureReason();
    struct stat info {};
    ASSERT_EQ(::stat(name, &info), 0);
    EXPECT_EQ(info.st_uid, nobody);
    EXPECT_EQ(info.st_gid, nogroup);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    EXPECT_EQ(testing::readFile(name), expectedFile("    1"));
}

// An access control list as the kernel keeps it in system.posix_acl_access:
// the owner rw, the user nobody rw, the group r, the mask rw, others nothing.
std::string nobodyMayWrite() {
    struct Entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    const std::uint32_t version = 2;
    const Entry entries[] = {
        {0x01, 6, 0xFFFFFFFF},  // the owner
        {0x02, 6, 65534},       // nobody
        {0x04, 4, 0xFFFFFFFF},  // the group
        {0x10, 6, 0xFFFFFFFF},  // the mask
        {0x20, 0, 0xFFFFFFFF},  // others
    };
    std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
    bytes.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return bytes;
}

std::string attribute(const char* path, const char* attributeName) {
    char value[256];
    const ssize_t n = ::getxattr(path, attributeName, value, sizeof value);
    return n < 0 ? std::string("(") + std::strerror(errno) + ")" : std::string(value, static_cast<std::size_t>(n));
}

// Those the old file let in may use the new one too: its access control
// list and its other extended attributes come along, and the permissions
// still agree with the list.
TEST_F(ResultFileTest, ReplacedFileKeepsItsAccessListAndAttributes) {
    writeFile(name, "old", 0640);
    const std::string list = nobodyMayWrite();
    if (::setxattr(name, "user.note", "kept", 4, 0) != 0 ||
        ::setxattr(name, "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
        GTEST_SKIP() << "this file system keeps no extended attributes or access lists: "
                     << std::strerror(errno);
    }
    IoStatus status = IoStatus::ok;
    PosixFileReplacement disk;
    ResultFile file(status, disk);
    writeThirtyOneLines(file, 1);
    file.close();
    EXPECT_EQ(status, IoStatus::ok) << file.failureReason();
    EXPECT_EQ(testing::readFile(name), expectedFile("    1"));
    EXPECT_EQ(attribute(name, "system.posix_acl_access"), list);
    EXPECT_EQ(attribute(name, "user.note"), "kept");
    EXPECT_EQ(modeOf(name), 0660U);
}

// What a child process run as the user nobody said, and its exit status
// (-1 where it did not exit).
struct AsNobody {
    int exit = -1;
    std::string said;
};

// Runs `body` as nobody, with the supplementary groups `groups` only, in a
// child process; `body` puts what it has to say into its string and gives
// the child's exit status.
template <typename Body>
AsNobody runAsNobody(std::vector<gid_t> groups, Body body) {
    AsNobody result;
    int saidPipe[2];
    if (::pipe(saidPipe) != 0) {
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(saidPipe[0]);
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        std::string said;
        const int code = body(said);
        const ssize_t ignored = ::write(saidPipe[1], said.data(), said.size());
        (void)ignored;
        ::_exit(code);
    }
    ::close(saidPipe[1]);
    char chunk[256];
    for (ssize_t n; (n = ::read(saidPipe[0], chunk, sizeof chunk)) > 0;) {
        result.said.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(saidPipe[0]);
    int wstatus = 0;
    if (child >= 0 && ::waitpid(child, &wstatus, 0) == child && WIFEXITED(wstatus)) {
        result.exit = WEXITSTATUS(wstatus);
    }
    return result;
}

// Writes the result as the user nobody, with the supplementary group
// `group`; returns the failure's reason, empty where the file was written.
std::string replaceAsNobody(gid_t group) {
    const AsNobody run = runAsNobody({group}, [](std::string& said) {
        IoStatus status = IoStatus::ok;
        PosixFileReplacement disk;
        ResultFile file(status, disk);
        writeThirtyOneLines(file, 1);
        file.close();
        said = status == IoStatus::ok ? "" : "(failed) " + file.failureReason();
        return 0;
    });
    return run.exit == 0 ? run.said : "(the child did not run)";
}

// A user who may write another's file but not give a file away keeps what
// they may: the group, where they belong to it, and the permissions. An
// attribute of the old file they may not read is left out, which fails
// nothing.
TEST_F(ResultFileTest, AnotherUsersFileKeepsWhatTheUserMayKeep) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    const gid_t shared = 100;
    ASSERT_EQ(::chmod(dir().c_str(), 0777), 0);
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* note;  // a user.note attribute, or null
        uid_t ownerAfter;
        gid_t groupAfter;
    };
    const Case cases[] = {
        {"root's file in a group the user is in", 0, shared, 0664, nullptr, 65534, shared},
        {"the user's own file that the user may not read, with an attribute", 65534, 65534, 0200,
         "unread", 65534, 65534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove(name, ignored);
        writeFile(name, "old", c.mode);
        ASSERT_EQ(::chown(name, c.owner, c.group), 0);
        ASSERT_EQ(::chmod(name, c.mode), 0);
        if (c.note != nullptr && ::setxattr(name, "user.note", c.note, std::strlen(c.note), 0) != 0) {
            GTEST_SKIP() << "this file system keeps no extended attributes: " << std::strerror(errno);
        }
        EXPECT_EQ(replaceAsNobody(shared), "");
        struct stat info {};
        ASSERT_EQ(::stat(name, &info), 0);
        EXPECT_EQ(info.st_uid, c.ownerAfter);
        EXPECT_EQ(info.st_gid, c.groupAfter);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(testing::readFile(name), expectedFile("    1"));
        EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
    }
}

struct PlantedLink {
    const char* what;
    mode_t directoryMode;   // of the directory the link stands in
    uid_t directoryOwner;
    uid_t linkOwner;
    bool followed;
};

// A link in a sticky world-writable directory (/tmp) is followed only where
// it belongs to the user or to the directory's owner, as the kernel's
// protected_symlinks rule has it, whatever the machine's setting: else the
// write fails as the kernel's open would, and the target is left alone.
// The test runs as root and plants the links as nobody.
TEST_F(ResultFileTest, LinkPlantedInASharedDirectoryIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "planting another user's link needs root";
    }
    const uid_t root = 0;
    const uid_t nobody = 65534;
    const PlantedLink cases[] = {
        {"another user's link in a sticky world-writable directory", 01777, root, nobody, false},
        {"the directory owner's link there", 01777, nobody, nobody, true},
        {"the user's own link there", 01777, nobody, root, true},
        {"another user's link, world-writable but not sticky", 0777, root, nobody, true},
        {"another user's link, sticky but not world-writable", 01775, root, nobody, true},
    };
    const fs::path victim = dir() / "victim";
    fs::create_directory(victim);
    const fs::path shared = dir() / "shared";
    for (const PlantedLink& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(shared);
        fs::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), c.directoryMode), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.directoryOwner, 0), 0);
        writeFile(victim / "important", "important\n", 0600);
        const fs::path link = shared / name;
        fs::create_symlink(victim / "important", link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);

        fs::current_path(shared);
        IoStatus status = IoStatus::ok;
        {
            PosixFileReplacement disk;
            ResultFile file(status, disk);
            writeThirtyOneLines(file, 1);
            file.close();
            EXPECT_EQ(file.failureReason(), c.followed ? "" : "Permission denied");
        }
        fs::current_path(dir());
        EXPECT_EQ(status, c.followed ? IoStatus::ok : IoStatus::failed);
        EXPECT_EQ(testing::readFile(victim / "important"),
                  c.followed ? expectedFile("    1") : "important\n");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
    }
}

// The rule holds for every link on the way, not only the first: here the
// user's own link leads into the shared directory, to a link planted there.
TEST_F(ResultFileTest, PlantedLinkFurtherOnIsNotFollowedEither) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "planting another user's link needs root";
    }
    fs::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 01777), 0);
    writeFile("important", "important\n", 0600);
    fs::create_symlink(dir() / "important", "shared/hop");
    ASSERT_EQ(::lchown("shared/hop", 65534, 65534), 0);
    fs::create_symlink("shared/hop", name);
    IoStatus status = IoStatus::ok;
    PosixFileReplacement disk;
    ResultFile file(status, disk);
    writeThirtyOneLines(file, 1);
    file.close();
    EXPECT_EQ(file.failureReason(), "Permission denied");
    EXPECT_EQ(testing::readFile("important"), "important\n");
    EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
}

// The kernel's own rule for links in shared directories switched off for
// one scope, so that only the program's rule stands; the setting found is
// put back after. `ready` is false where it cannot be switched.
class KernelLinkRuleOff {
public:
    KernelLinkRuleOff() : found_(testing::readFile(path)) {
        ready_ = !found_.empty() && (found_ == "0\n" || write("0\n"));
    }
    ~KernelLinkRuleOff() {
        if (ready_ && found_ != "0\n") {
            write(found_);
        }
    }
    KernelLinkRuleOff(const KernelLinkRuleOff&) = delete;
    KernelLinkRuleOff& operator=(const KernelLinkRuleOff&) = delete;
    bool ready() const { return ready_; }

private:
    static constexpr const char* path = "/proc/sys/fs/protected_symlinks";
    static bool write(const std::string& value) {
        std::ofstream out(path);
        out << value;
        out.flush();
        return static_cast<bool>(out);
    }
    std::string found_;
    bool ready_ = false;
};

// A directory of a link's text may itself be a link, and the rule holds for
// it too: another user's link in the shared directory, leading to a
// directory of the user's own, is not followed, whether the text names it
// from the root or from where the link stands. The kernel's rule is off, so
// that the kernel would follow it.
TEST_F(ResultFileTest, PlantedLinkAsADirectoryOfALinkIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "planting another user's link needs root";
    }
    KernelLinkRuleOff kernelRule;
    if (!kernelRule.ready()) {
        GTEST_SKIP() << "fs.protected_symlinks cannot be switched off here";
    }
    struct Case {
        const char* what;
        std::string text;  // of work/vysledek.txt
        uid_t plantedBy;   // the owner of shared/evil
        bool followed;
    };
    const std::string absolute = (dir() / "shared/evil/x").string();
    const Case cases[] = {
        {"from the root", absolute, 65534, false},
        {"from where the link stands", "../shared/evil/x", 65534, false},
        {"through a link of the user's own to the planted one", "../hop/x", 65534, false},
        {"the user's own link there", absolute, 0, true},
    };
    fs::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 01777), 0);
    fs::create_directory("private");
    ASSERT_EQ(::chmod("private", 0700), 0);
    fs::create_directory("work");
    fs::create_symlink("shared/evil", "hop");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("private/x", "private\n", 0600);
        fs::remove("shared/evil");
        fs::create_symlink("../private", "shared/evil");
        ASSERT_EQ(::lchown("shared/evil", c.plantedBy, c.plantedBy), 0);
        fs::remove("work/vysledek.txt");
        fs::create_symlink(c.text, "work/vysledek.txt");

        fs::current_path("work");
        IoStatus status = IoStatus::ok;
        {
            PosixFileReplacement disk;
            ResultFile file(status, disk);
            writeThirtyOneLines(file, 1);
            file.close();
            EXPECT_EQ(file.failureReason(), c.followed ? "" : "Permission denied");
        }
        fs::current_path(dir());
        EXPECT_EQ(status, c.followed ? IoStatus::ok : IoStatus::failed);
        EXPECT_EQ(testing::readFile("private/x"), c.followed ? expectedFile("    1") : "private\n");
        EXPECT_TRUE(fs::is_symlink("work/vysledek.txt"));
        EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
    }
}

// A link on the way that cannot be read (one of another user's process in
// the system's process list, read as nobody) fails the write with the
// reason the system gives, and nothing is made anywhere.
TEST_F(ResultFileTest, LinkThatCannotBeReadFailsTheWrite) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "reading as another user needs root";
    }
    ASSERT_EQ(::chmod(dir().c_str(), 0777), 0);
    fs::create_symlink("/proc/1/cwd", name);
    const AsNobody run = runAsNobody({}, [](std::string& said) {
        char text[64];
        if (::readlink("/proc/1/cwd", text, sizeof text) >= 0) {
            return 77;
        }
        IoStatus status = IoStatus::ok;
        PosixFileReplacement disk;
        ResultFile file(status, disk);
        writeThirtyOneLines(file, 1);
        file.close();
        said = file.failureReason();
        return status == IoStatus::failed ? 0 : 1;
    });
    if (run.exit == 77) {
        GTEST_SKIP() << "the process list lets anyone read that link here";
    }
    EXPECT_EQ(run.exit, 0) << "the status was not failed";
    EXPECT_EQ(run.said, "Permission denied");
    EXPECT_TRUE(fs::is_symlink(name));
    EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
}

// Text goes to the file in whole buffers of 128 bytes; only the close
// writes a shorter rest.
TEST_F(ResultFileTest, WritesWholeBuffers) {
    std::vector<std::string> chunks;
    IoStatus status = IoStatus::ok;
    testing::WriteStandIn io([&chunks](int fd, const char* data, std::size_t size) {
        chunks.emplace_back(data, size);
        return ::write(fd, data, size);
    });
    PosixFileReplacement disk(io);
    ResultFile file(status, disk);
    writeThirtyOneLines(file, 777);
    const std::string expected = expectedFile("  777");
    EXPECT_EQ(chunks.size(), expected.size() / 128);
    file.close();

    ASSERT_EQ(chunks.size(), (expected.size() + 127) / 128);
    std::string joined;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (i + 1 < chunks.size()) {
            EXPECT_EQ(chunks[i].size(), 128U) << "chunk " << i;
        }
        joined += chunks[i];
    }
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(testing::readFile(name), expected);
}

struct WriteFailure {
    int failingCall;
    int error;
    std::string_view reason;
};

// A write that fails (a full disk, a file-size limit, an I/O error, the
// break key) ends the file there: nothing more is tried, the old file stays
// as it was, and the new one is removed. Short writes before it are taken
// up again.
TEST_F(ResultFileTest, FailedWriteLeavesTheOldFile) {
    const WriteFailure cases[] = {
        {3, EIO, "Input/output error"},
        {2, ENOSPC, "No space left on device"},
        {5, EFBIG, "File too large"},
        // Only the break key interrupts a system call here; trying again
        // could wait for ever and leave the break key unanswered.
        {1, EINTR, "Interrupted system call"},
    };
    const std::string old = "the result of an earlier run\r\n";
    for (const WriteFailure& c : cases) {
        SCOPED_TRACE(c.reason);
        writeFile(name, old, 0640);
        int calls = 0;
        IoStatus status = IoStatus::ok;
        {
            testing::WriteStandIn io([&calls, &c](int fd, const char* data, std::size_t size) -> ssize_t {
                if (++calls == c.failingCall) {
                    errno = c.error;
                    return -1;
                }
                return ::write(fd, data, size > 50 ? 50 : size);
            });
            PosixFileReplacement disk(io);
            ResultFile file(status, disk);
            writeThirtyOneLines(file, 1);
            file.close();
            EXPECT_EQ(file.failureReason(), c.reason);
        }
        EXPECT_EQ(status, IoStatus::failed);
        EXPECT_EQ(calls, c.failingCall);
        EXPECT_EQ(testing::readFile(name), old);
        EXPECT_EQ(modeOf(name), 0640U);
        EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
    }
}

struct RefusedName {
    const char* what;
    std::function<void()> prepare;
    std::string_view reason;
    fs::file_type typeAfter;  // of the name, not followed
};

// Socket of the given name, bound and left in the directory.
void makeSocket(const char* path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// A name that is no regular file is refused without being opened: nothing
// is written to it or beside it, and it stays what it was. Root passes
// permission checks, so the refusal comes from what the name is.
TEST_F(ResultFileTest, NameThatIsNoRegularFileIsRefused) {
    const RefusedName cases[] = {
        {"a directory", [] { fs::create_directory(name); }, "Is a directory", fs::file_type::directory},
        {"a FIFO", [] { ASSERT_EQ(::mkfifo(name, 0600), 0); }, "neni obycejny soubor", fs::file_type::fifo},
        {"a socket", [] { makeSocket(name); }, "neni obycejny soubor", fs::file_type::socket},
        {"a link to a device", [] { fs::create_symlink("/dev/full", name); }, "neni obycejny soubor",
         fs::file_type::symlink},
        {"a loop of links",
         [] {
             fs::create_symlink("other", name);
             fs::create_symlink(name, "other");
         },
         "Too many levels of symbolic links", fs::file_type::symlink},
    };
    for (const RefusedName& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir())) {
            fs::remove_all(entry.path());
        }
        c.prepare();
        // A reader, so that an open of the FIFO would not block the test but
        // let its bytes be seen.
        int reader = fs::symlink_status(name).type() == fs::file_type::fifo ? ::open(name, O_RDONLY | O_NONBLOCK) : -1;

        int calls = 0;
        IoStatus status = IoStatus::ok;
        {
            testing::WriteStandIn io([&calls](int fd, const char* data, std::size_t size) {
                ++calls;
                return ::write(fd, data, size);
            });
            PosixFileReplacement disk(io);
            ResultFile file(status, disk);
            EXPECT_EQ(status, IoStatus::failed);
            writeThirtyOneLines(file, 1);
            file.close();
            EXPECT_EQ(file.failureReason(), c.reason);
        }
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(fs::symlink_status(name).type(), c.typeAfter);
        if (reader >= 0) {
            char byte = 0;
            // No writer and nothing written: the end of the data at once.
            EXPECT_EQ(::read(reader, &byte, 1), 0);
            ::close(reader);
        }
        EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
    }
}

// The name became a directory while the file was written: the new file
// cannot take its place and is removed.
TEST_F(ResultFileTest, NameTakenMeanwhileFailsTheReplacement) {
    IoStatus status = IoStatus::ok;
    PosixFileReplacement disk;
    ResultFile file(status, disk);
    writeThirtyOneLines(file, 1);
    fs::create_directory(name);
    writeFile(fs::path(name) / "inside", "kept", 0644);
    file.close();
    EXPECT_EQ(status, IoStatus::failed);
    EXPECT_EQ(file.failureReason(), "Is a directory");
    EXPECT_EQ(testing::readFile(fs::path(name) / "inside"), "kept");
    EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
}

// Two runs write at once: each has a file of its own, and the later to
// finish leaves its whole result.
TEST_F(ResultFileTest, TwoRunsAtOnceLeaveOneWholeResult) {
    IoStatus firstStatus = IoStatus::ok;
    IoStatus secondStatus = IoStatus::ok;
    PosixFileReplacement firstDisk;
    PosixFileReplacement secondDisk;
    ResultFile first(firstStatus, firstDisk);
    ResultFile second(secondStatus, secondDisk);
    writeThirtyOneLines(first, 1111);
    writeThirtyOneLines(second, 2222);
    second.close();
    EXPECT_EQ(testing::readFile(name), expectedFile(" 2222"));
    first.close();
    EXPECT_EQ(firstStatus, IoStatus::ok);
    EXPECT_EQ(secondStatus, IoStatus::ok);
    EXPECT_EQ(testing::readFile(name), expectedFile(" 1111"));
    EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
}

// The status is shared: failed before the file began, the text is dropped,
// so the old file is not replaced by a cut one.
TEST_F(ResultFileTest, StatusFailedBeforehandKeepsTheOldFile) {
    writeFile(name, "old", 0644);
    IoStatus status = IoStatus::failed;
    {
        PosixFileReplacement disk;
        ResultFile file(status, disk);
        writeThirtyOneLines(file, 1);
        file.close();
        EXPECT_TRUE(file.failureReason().empty());
    }
    EXPECT_EQ(status, IoStatus::failed);
    EXPECT_EQ(testing::readFile(name), "old");
    EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
}

// A replacement begun again starts afresh: the first new file goes, and
// only the second takes the name.
TEST_F(ResultFileTest, ReplacementBegunAgainLeavesNoFirstFile) {
    writeFile(name, "old", 0644);
    PosixFileReplacement disk;
    ASSERT_EQ(disk.begin(name), "");
    ASSERT_EQ(disk.write("first"), "");
    ASSERT_EQ(disk.begin(name), "");
    EXPECT_EQ(leftovers(dir()).size(), 1U);
    ASSERT_EQ(disk.write("second"), "");
    ASSERT_EQ(disk.commit(), "");
    EXPECT_EQ(testing::readFile(name), "second");
    EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
}

// A file abandoned before its close (the program ends) leaves no trace.
TEST_F(ResultFileTest, UnfinishedFileIsRemoved) {
    writeFile(name, "old", 0644);
    IoStatus status = IoStatus::ok;
    {
        PosixFileReplacement disk;
        ResultFile file(status, disk);
        writeThirtyOneLines(file, 1);
        EXPECT_EQ(leftovers(dir()).size(), 1U);
    }
    EXPECT_EQ(testing::readFile(name), "old");
    EXPECT_EQ(leftovers(dir()), std::vector<std::string>{});
}

struct BrokenFile {
    const char* what;
    void (*prepare)();
    std::string_view reason;
};

TEST_F(ResultFileTest, FailureIsReportedAndTheRunGoesOn) {
    const BrokenFile cases[] = {
        {"a directory", [] { fs::create_directory(name); }, "Is a directory"},
        {"a link to a device", [] { fs::create_symlink("/dev/full", name); }, "neni obycejny soubor"},
        {"a link into a missing directory", [] { fs::create_symlink("missing/vysledek.txt", name); },
         "No such file or directory"},
    };
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove_all(name, ignored);
        c.prepare();

        Dialogue d;
        PrinterChannel printer(d.console.status(), (dir() / "no-printer").string());
        d.terminal.type("A\r");
        d.terminal.type("k");
        d.terminal.type("n\r");

        PosixFileReplacement disk;
        offerResultFile(d.engine, d.console, disk, 1234);
        // The reason makes the line longer than a row; the console wraps it.
        const std::string line = std::string(testing::fileFailed) + " (" + std::string(c.reason) + ")";
        ASSERT_GT(line.size(), 80U);
        ASSERT_LT(line.size(), 160U);
        EXPECT_EQ(screenRow(d.console, 2), line.substr(0, 80));
        EXPECT_EQ(screenRow(d.console, 3), line.substr(80));
        EXPECT_EQ(screenRow(d.console, 4), testing::continuePrompt);
        EXPECT_EQ(d.console.cell(1, 4).attribute, blinkingRed);

        offerPrintout(d.engine, d.console, printer, 1234);
        EXPECT_EQ(screenRow(d.console, 5), "");
        EXPECT_EQ(screenRow(d.console, 6), std::string(testing::printOffer) + "n");
        EXPECT_EQ(d.console.takeIoStatus(), IoStatus::ok);
        EXPECT_EQ(d.terminal.keysLeft(), 0U);
    }
}

}  // namespace
}  // namespace kadlemor
