#pragma once

// A CUPS scheduler of the test's own: cupsd in the foreground with its whole
// state in a temporary directory, reached through a Unix socket there
// (CUPS_SERVER points at it while the fixture lives, LPDEST and PRINTER are
// unset). Its one queue "q" writes every job's bytes, unaltered, into a file.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kadlemor::testing {

// Sets an environment variable for the length of a scope (unset: nullopt).
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = ::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> old_;
};

class PrivateCups {
public:
    static constexpr const char* cupsd = "/usr/sbin/cupsd";

    static bool installed() { return ::access(cupsd, X_OK) == 0; }

    PrivateCups() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kadlemor-cups-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            dir_ = pattern;
            // The filters run as the spooler's own user and must get in.
            ::chmod(dir_.c_str(), 0755);
        }
    }
    ~PrivateCups() {
        stop();
        std::error_code ignored;
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_, ignored);
        }
    }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path socket() const { return dir_ / "cups.sock"; }
    std::filesystem::path output() const { return dir_ / "out"; }
    // What went wrong in the last step that failed, with the scheduler's log.
    const std::string& problem() const { return problem_; }

    // Starts the scheduler and waits until it answers.
    bool start() {
        if (dir_.empty()) {
            problem_ = "no temporary directory";
            return false;
        }
        for (const char* sub : {"root", "spool", "spool/tmp", "state", "cache", "log"}) {
            std::filesystem::create_directories(dir_ / sub);
        }
        writeText(dir_ / "cupsd.conf",
                  "LogLevel warn\n"
                  "Listen " + socket().string() + "\n"
                  "Browsing No\n"
                  "WebInterface No\n"
                  "DefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n");
        writeText(dir_ / "cups-files.conf",
                  "ServerRoot " + (dir_ / "root").string() + "\n"
                  "RequestRoot " + (dir_ / "spool").string() + "\n"
                  "TempDir " + (dir_ / "spool/tmp").string() + "\n"
                  "StateDir " + (dir_ / "state").string() + "\n"
                  "CacheDir " + (dir_ / "cache").string() + "\n"
                  "ErrorLog " + (dir_ / "log/error_log").string() + "\n"
                  "AccessLog " + (dir_ / "log/access_log").string() + "\n"
                  "PageLog " + (dir_ / "log/page_log").string() + "\n"
                  "FileDevice Yes\n"
                  "SystemGroup root\n");
        // The one filter passes the job through untouched; a queue without
        // any real filter would not write on a file: device.
        writeText(dir_ / "min.ppd",
                  "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                  "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"MIN.PPD\"\n"
                  "*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n*ModelName: \"Test raw\"\n"
                  "*ShortNickName: \"Test raw\"\n*NickName: \"Test raw\"\n*PSVersion: \"(3010.000) 0\"\n"
                  "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
                  "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
                  "*TTRasterizer: Type42\n"
                  "*cupsFilter: \"application/vnd.cups-raw 0 gziptoany\"\n"
                  "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n"
                  "*CloseUI: *PageSize\n*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n"
                  "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n");

        // The client, too, reads its settings (lpoptions, client.conf) only
        // from here, and no destination named in the environment counts, so
        // no default destination of the machine or the user gets in.
        server_.emplace("CUPS_SERVER", socket().string());
        lpDest_.emplace("LPDEST", std::nullopt);
        printer_.emplace("PRINTER", std::nullopt);
        serverRoot_.emplace("CUPS_SERVERROOT", (dir_ / "root").string());
        home_.emplace("HOME", dir_.string());
        std::string conf = (dir_ / "cupsd.conf").string();
        std::string files = (dir_ / "cups-files.conf").string();
        pid_ = spawn({cupsd, "-f", "-c", conf, "-s", files}, dir_ / "log/stdout");
        if (pid_ < 0) {
            problem_ = "cupsd could not be started";
            return false;
        }
        for (int attempt = 0; attempt < 200; ++attempt) {
            std::string answer;
            if (run({"lpstat", "-r"}, &answer) == 0 && answer.find("is running") != std::string::npos) {
                return true;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        problem_ = "cupsd did not answer: " + log();
        return false;
    }

    // The queue "q" onto the output file, as the default destination.
    bool addQueue() {
        std::string uri = "file:" + output().string();
        std::string ppd = (dir_ / "min.ppd").string();
        std::string said;
        if (run({"lpadmin", "-p", "q", "-E", "-v", uri, "-P", ppd}, &said) != 0 ||
            run({"lpadmin", "-d", "q"}, &said) != 0) {
            problem_ = "lpadmin failed: " + said + log();
            return false;
        }
        return true;
    }

    // Waits until the queue has no job left and returns what reached the file.
    std::string printed(std::chrono::seconds limit = std::chrono::seconds(20)) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            std::string jobs;
            if (run({"lpstat", "-o"}, &jobs) == 0 && jobs.empty() && std::filesystem::exists(output())) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return readAll(output());
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
        printer_.reset();
        lpDest_.reset();
        home_.reset();
        serverRoot_.reset();
        server_.reset();
    }

    std::string log() const { return readAll(dir_ / "log/error_log") + readAll(dir_ / "log/stdout"); }

    // Runs a command to its end; its output, both streams, into `said`.
    int run(const std::vector<std::string>& argv, std::string* said = nullptr) const {
        std::filesystem::path capture = dir_ / "log/command";
        pid_t child = spawn(argv, capture);
        if (child < 0) {
            return -1;
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) {
                return -1;
            }
        }
        if (said != nullptr) {
            *said = readAll(capture);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string readAll(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    static void writeText(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    static pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& output) {
        std::vector<std::string> args = argv;
        std::vector<char*> pointers;
        for (std::string& arg : args) {
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t child = -1;
        int error = ::posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? child : -1;
    }

    std::filesystem::path dir_;
    pid_t pid_ = -1;
    std::optional<ScopedEnv> server_;
    std::optional<ScopedEnv> serverRoot_;
    std::optional<ScopedEnv> home_;
    std::optional<ScopedEnv> lpDest_;
    std::optional<ScopedEnv> printer_;
    std::string problem_;
};

}  // namespace kadlemor::testing
