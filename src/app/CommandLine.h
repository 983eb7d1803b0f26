#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kadlemor {

enum class Request : std::uint8_t {
    run,         // no option, no argument: the dialogue
    help,        // --help, -h
    version,     // --version, -V
    badOption,   // an option the program does not know
    badArgument  // an operand; the program takes none
};

struct CommandLine {
    Request request = Request::run;
    std::string offending;  // the word at fault, for the two errors
};

// GNU style: options may stand anywhere before "--", a long option may be
// shortened while it stays unambiguous, and the first option decides. An
// operand is an error only where no option decided first.
CommandLine parseCommandLine(std::span<const char* const> words);

std::string helpText();
std::string versionText();
// What is wrong with the command line and where help is; one line.
std::string usageError(const CommandLine& line);

// Answers a command line that asks for no run, with the platform's own
// `print` (standard output, giving the exit status) and `tell` (one line on
// standard error): the help, the version, or what is wrong. Gives the exit
// status, or nothing where the dialogue is asked for.
std::optional<int> answerWithoutRun(const CommandLine& line, int (*print)(std::string_view),
                                    void (*tell)(std::string_view));

}  // namespace kadlemor
