#pragma once

// A whole run on the in-memory terminal, with a result file and a printer
// that keep what reaches them, and the total its final screen shows.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "questionnaire/TestRun.h"
#include "questionnaire/Transcript.h"
#include "report/FileReplacement.h"
#include "report/Printer.h"
#include "support/MemoryTerminal.h"

namespace kadlemor::testing {

// The file as it would stand on the disk: only what a commit made whole.
class KeptFile final : public FileReplacement {
public:
    std::string begin(std::string_view name) override {
        name_ = name;
        pending_.clear();
        return {};
    }
    std::string write(std::string_view bytes) override {
        pending_ += bytes;
        return {};
    }
    std::string commit() override {
        files[name_] = pending_;
        return {};
    }
    void discard() override { pending_.clear(); }

    std::map<std::string, std::string> files;

private:
    std::string name_;
    std::string pending_;
};

class KeptPrintouts final : public Printer {
public:
    void writeText(std::string_view text) override { current_ += text; }
    void endLine() override { current_ += "\r\n"; }
    void finishPrintout() override {
        printouts.push_back(current_);
        current_.clear();
    }
    const std::string& failureReason() const override { return reason_; }

    std::vector<std::string> printouts;

private:
    std::string current_;
    std::string reason_;
};

struct WholeRun {
    MemoryTerminal terminal;
    TestRun run{terminal.session()};
    KeptFile file;
    KeptPrintouts printer;

    // Types the keys, then runs to the final screen's key.
    void play(std::string_view keys) {
        terminal.type(keys);
        run.run(printer, file);
    }
    Transcript transcript() const { return readTranscript(terminal.output()); }
};

// The keys of a whole run: the intro's key; a line for each of questions 1
// to 25, question 6 left out, where an override may hold several lines
// (invalid answers first) and, for question 6, adds its answer; then
// `closing`, the offers' answers with the keys they wait for and the final
// screen's key.
inline std::string runKeys(const std::map<int, std::string>& overrides = {}, std::string_view closing = "n\rn\rk") {
    std::map<int, std::string> answers = {
        {1, "1"},  {2, "0"},  {3, "1"},  {4, "0"},  {5, "1"},  {7, "1"},  {8, "n"},  {9, "1"},  {10, "0"},
        {11, "1"}, {12, "1"}, {13, "n"}, {14, "1"}, {15, "1"}, {16, "1"}, {17, "1"}, {18, "1"}, {19, "1"},
        {20, "1"}, {21, "1"}, {22, "1"}, {23, "1"}, {24, "1"}, {25, "1"},
    };
    for (const auto& [number, text] : overrides) {
        answers[number] = text;
    }
    std::string keys = "k";
    for (const auto& [number, text] : answers) {
        if (!text.empty()) {
            keys += text + "\r";
        }
    }
    keys += closing;
    return keys;
}

// The total in the final screen's result box; empty when no such line was shown.
inline std::optional<int> shownTotal(const Transcript& transcript) {
    constexpr std::string_view before = "Celkova pouzitelnost vaseho systemu je: ";
    constexpr std::string_view after = " jednotek pouzitelnosti.";
    for (const ShownLine& line : transcript.lines) {
        const std::size_t start = line.text.find(before);
        const std::size_t end = line.text.find(after);
        if (start != std::string::npos && end != std::string::npos) {
            const std::size_t from = start + before.size();
            return std::stoi(line.text.substr(from, end - from));
        }
    }
    return std::nullopt;
}

}  // namespace kadlemor::testing
