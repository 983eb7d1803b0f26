// kadlemor_floor: turns an strace recording of one benchmark run of kadlemor
// into a small C program, the floor, that makes the same terminal dialogue
// with the least work: raw mode on /dev/tty, then for each of kadlemor's
// reads of the terminal one write of all it wrote before that read and a
// read of as many bytes as kadlemor got there, then its last output and the
// settings back. The driver runs the floor on the same key script beside
// kadlemor, so the floor follows the program: what is measured against it is
// the cost of deciding the bytes, not the bytes themselves.
//
// Usage: kadlemor_floor RECORDING FLOOR.c
//
// The recording is strace's -xx form of openat, open, close, read, write and
// the waits (ppoll, poll, select), one process, no PID column. Only the
// descriptors opened on /dev/tty count; the loader's reads of libraries and
// anything else are left out. The counts it prints go beside the
// benchmark's figures.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "kadlemor_floor: %s\n", what.c_str());
    std::exit(2);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The first string argument of a call, with strace's escapes undone; false
// where the call shows none (a failed read shows an address).
bool firstString(std::string_view line, std::string& bytes) {
    std::size_t open = line.find('"');
    if (open == std::string_view::npos) {
        return false;
    }
    bytes.clear();
    for (std::size_t i = open + 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            if (line.substr(i + 1, 3) == "...") {
                fail("a string cut short in the recording (strace -s too small)");
            }
            return true;
        }
        if (c != '\\' || i + 1 >= line.size()) {
            bytes += c;
            continue;
        }
        char e = line[++i];
        switch (e) {
        case 'x': {
            int high = i + 1 < line.size() ? hexDigit(line[i + 1]) : -1;
            int low = i + 2 < line.size() ? hexDigit(line[i + 2]) : -1;
            if (high < 0 || low < 0) {
                fail("a broken \\x escape in the recording");
            }
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'v': bytes += '\v'; break;
        case 'f': bytes += '\f'; break;
        default:
            if (e >= '0' && e <= '7') {
                int value = e - '0';
                for (int k = 0; k < 2 && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '7'; ++k) {
                    value = value * 8 + (line[++i] - '0');
                }
                bytes += static_cast<char>(value);
            } else {
                bytes += e;  // \" and \\ stand for themselves
            }
        }
    }
    fail("an unterminated string in the recording");
}

// The return value of a finished call; false for an error or an unfinished one.
bool result(std::string_view line, long& value) {
    // strace pads the result to a column: "read(3, "\x20", 256)     = 1".
    std::size_t at = line.rfind(" = ");
    if (at == std::string_view::npos || line.find(')') > at) {
        return false;
    }
    std::string rest(line.substr(at + 3));
    char* end = nullptr;
    value = std::strtol(rest.c_str(), &end, 10);
    return end != rest.c_str() && value >= 0;
}

// The first integer argument (the descriptor of read, write, close).
int firstInteger(std::string_view line) {
    std::size_t open = line.find('(');
    return std::atoi(std::string(line.substr(open + 1)).c_str());
}

struct Step {
    std::string output;  // written before the read, in one write
    long input = 0;      // bytes kadlemor read there
};

struct Recording {
    std::vector<Step> steps;  // in order; the last holds the output after the last read
    long reads = 0;
    long writes = 0;
    long waits = 0;
    long bytesWritten = 0;
    long bytesRead = 0;
};

bool isWait(std::string_view call) {
    return call == "ppoll" || call == "poll" || call == "select" || call == "pselect6";
}

// Whether a wait watched the terminal: a poll shows it as fd=N in its list;
// a select's sets are shown as bare numbers, so every select counts.
bool watches(std::string_view line, const std::vector<int>& ttys) {
    if (line.rfind("select", 0) == 0 || line.rfind("pselect6", 0) == 0) {
        return true;
    }
    return std::any_of(ttys.begin(), ttys.end(), [&](int fd) {
        return line.find("fd=" + std::to_string(fd) + ",") != std::string_view::npos;
    });
}

Recording read(const char* path) {
    std::ifstream in(path);
    if (!in) {
        fail(std::string("cannot read ") + path);
    }
    Recording r;
    r.steps.emplace_back();
    // The terminal may be open more than once (a descriptor of its own for
    // writing without blocking); every one of them carries the dialogue.
    std::vector<int> ttys;
    auto isTty = [&](int fd) { return std::find(ttys.begin(), ttys.end(), fd) != ttys.end(); };
    std::string line;
    std::string bytes;
    while (std::getline(in, line)) {
        std::size_t paren = line.find('(');
        if (paren == std::string::npos || line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0) {
            continue;
        }
        std::string_view call(line.data(), paren);
        long value = 0;
        bool ok = result(line, value);
        if (call == "openat" || call == "open") {
            if (ok && firstString(line, bytes) && bytes == "/dev/tty") {
                ttys.push_back(static_cast<int>(value));
            }
        } else if (call == "close") {
            std::erase(ttys, firstInteger(line));
        } else if (ttys.empty()) {
            continue;
        } else if (isWait(call)) {
            if (watches(line, ttys)) {
                ++r.waits;
            }
        } else if ((call == "read" || call == "write") && isTty(firstInteger(line)) && ok && value > 0) {
            if (call == "write") {
                if (!firstString(line, bytes) || static_cast<long>(bytes.size()) < value) {
                    fail("a write without its bytes in the recording");
                }
                if (r.steps.back().input != 0) {
                    r.steps.emplace_back();  // output after a read opens the next step
                }
                r.steps.back().output.append(bytes, 0, static_cast<std::size_t>(value));
                ++r.writes;
                r.bytesWritten += value;
            } else {
                // Reads with nothing written between them are one read for the floor.
                r.steps.back().input += value;
                ++r.reads;
                r.bytesRead += value;
            }
        }
    }
    return r;
}

// A C string literal of any bytes: printable ASCII as it is, the rest as
// three-digit octal escapes (never run on into the next character).
std::string literal(const std::string& bytes) {
    std::string text = "\"";
    std::size_t column = 0;
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (column >= 96) {
            text += "\"\n    \"";
            column = 0;
        }
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
            text += static_cast<char>(b);
            column += 1;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", b);
            text += escape;
            column += 4;
        }
    }
    return text + "\"";
}

void writeProgram(const char* path, const std::vector<Step>& steps, const Recording& r) {
    std::ofstream out(path);
    if (!out) {
        fail(std::string("cannot write ") + path);
    }
    out << "/* The floor: kadlemor's terminal dialogue on the benchmark's key script\n"
           "   with the least work. Made by kadlemor_floor from a recording of\n"
           "   kadlemor's own run (" << r.writes << " writes and " << r.reads << " reads of the terminal);\n"
           "   bench/run makes it anew from the current binary. */\n"
           "#include <errno.h>\n"
           "#include <fcntl.h>\n"
           "#include <termios.h>\n"
           "#include <unistd.h>\n\n";
    // A text written more than once (a question asked again) is kept once,
    // as a program making the least work would keep it.
    std::vector<std::size_t> text(steps.size());
    std::unordered_map<std::string, std::size_t> kept;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        auto [at, isNew] = kept.emplace(steps[i].output, kept.size());
        if (isNew) {
            out << "static const char output" << at->second << "[] = " << literal(steps[i].output) << ";\n";
        }
        text[i] = at->second;
    }
    out << "\nstruct step {\n"
           "    const char *output;\n"
           "    unsigned long length;\n"
           "    unsigned long input; /* bytes to read after the output */\n"
           "};\n\n"
           "static const struct step steps[] = {\n";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        out << "    {output" << text[i] << ", sizeof output" << text[i] << " - 1, " << steps[i].input << "},\n";
    }
    out << "};\n\n"
           "int main(void) {\n"
           "    int fd = open(\"/dev/tty\", O_RDWR | O_NOCTTY | O_CLOEXEC);\n"
           "    struct termios found, raw;\n"
           "    if (fd < 0 || tcgetattr(fd, &found) != 0) {\n"
           "        return 1;\n"
           "    }\n"
           "    raw = found;\n"
           "    cfmakeraw(&raw);\n"
           "    if (tcsetattr(fd, TCSANOW, &raw) != 0) {\n"
           "        return 1;\n"
           "    }\n"
           "    /* Reads count against the running total, so input split or joined\n"
           "       differently from kadlemor's reads still keeps the dialogue in step. */\n"
           "    unsigned long wanted = 0, got = 0;\n"
           "    /* As much as the terminal hands over at once: a paste takes few reads. */\n"
           "    static char buffer[65536];\n"
           "    for (unsigned long i = 0; i < sizeof steps / sizeof steps[0]; ++i) {\n"
           "        const char *p = steps[i].output;\n"
           "        unsigned long left = steps[i].length;\n"
           "        while (left > 0) {\n"
           "            ssize_t n = write(fd, p, left);\n"
           "            if (n < 0) {\n"
           "                if (errno == EINTR) {\n"
           "                    continue;\n"
           "                }\n"
           "                return 1;\n"
           "            }\n"
           "            p += n;\n"
           "            left -= (unsigned long)n;\n"
           "        }\n"
           "        wanted += steps[i].input;\n"
           "        while (got < wanted) {\n"
           "            ssize_t n = read(fd, buffer, sizeof buffer);\n"
           "            if (n < 0 && errno == EINTR) {\n"
           "                continue;\n"
           "            }\n"
           "            if (n <= 0) {\n"
           "                return 1;\n"
           "            }\n"
           "            got += (unsigned long)n;\n"
           "        }\n"
           "    }\n"
           "    tcsetattr(fd, TCSANOW, &found);\n"
           "    return 0;\n"
           "}\n";
    if (!out) {
        fail(std::string("cannot write ") + path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kadlemor_floor RECORDING FLOOR.c\n");
        return 2;
    }
    Recording r = read(argv[1]);
    if (r.reads == 0 || r.writes == 0) {
        fail("the recording holds no dialogue on /dev/tty");
    }
    const std::vector<Step>& steps = r.steps;
    writeProgram(argv[2], steps, r);
    long floorWrites = 0;
    long floorReads = 0;
    for (const Step& s : steps) {
        floorWrites += s.output.empty() ? 0 : 1;
        floorReads += s.input != 0 ? 1 : 0;
    }
    std::printf("recording of kadlemor: %ld writes (%ld bytes), %ld reads (%ld bytes), %ld waits on the terminal\n",
                r.writes, r.bytesWritten, r.reads, r.bytesRead, r.waits);
    std::printf("floor: %ld writes, %ld reads at the least\n", floorWrites, floorReads);
    return 0;
}
