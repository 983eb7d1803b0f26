// Arbitrary key streams into the console's line input, through the reads
// that call it, on screens of any size. Every read must take whole lines,
// each key wait must give what a model of the two-part keys says, and the
// cursor must stay on the screen.
//
// Input: five header bytes (columns, rows, start column, start row, then the
// UTF-8 flag in bit 0 and the number of operations less one in bits 1-3),
// that many operation bytes, then pairs of bytes, each one key {code, scan}
// (a key {0, 255} and the pair behind it are a window resize instead, see
// FuzzTerminal). The operations repeat in turn until the keys are used up.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzTerminal.h"
#include "console/Console.h"

namespace kadlemor::fuzz {
namespace {

enum class Operation { whole, real, character, discard, takeStatus, waitKey };
constexpr int operationCount = 6;

// What the reads may do with the keys: a line input ends only at Enter, and
// a two-part key gives its scan code to the next key wait.
struct LineEditorModel {
    std::uint8_t keptScanCode = 0;
    bool inLine = false;

    void key(Key k) {
        inLine = k.code != 13;
        keptScanCode = 0;
    }
};

}  // namespace
}  // namespace kadlemor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kadlemor;
    using namespace kadlemor::fuzz;

    if (size < 5) {
        return 0;
    }
    // Mostly the usual 80 by 25, sometimes any size from 1 by 1.
    int columns = data[0] < 128 ? 80 : 1 + data[0] % 128;
    int rows = data[1] < 128 ? 25 : 1 + data[1] % 64;
    CellPosition start{1 + data[2] % columns, 1 + data[3] % rows};
    bool utf8 = (data[4] & 1) != 0;
    std::size_t opCount = 1 + ((data[4] >> 1) & 7);
    std::size_t at = 5;
    std::vector<Operation> operations;
    for (; operations.size() < opCount && at < size; ++at) {
        operations.push_back(static_cast<Operation>(data[at] % operationCount));
    }
    if (operations.empty()) {
        return 0;
    }
    FuzzTerminal terminal(ScreenSize{columns, rows}, start, utf8, false);
    for (; at + 1 < size; at += 2) {
        terminal.press(Key{data[at], data[at + 1]});
    }

    TerminalSession session(terminal);
    Console console(session);
    LineEditorModel model;
    std::size_t seen = 0;
    for (std::size_t step = 0; step < 4096 && !terminal.exhausted(); ++step) {
        Operation op = operations[step % operations.size()];
        if (op == Operation::waitKey) {
            std::uint8_t code = console.waitForKey();
            std::uint8_t expected = 0;
            if (model.keptScanCode != 0) {
                require(terminal.taken().size() == seen, "waitForKey took a key while holding a scan code");
                expected = model.keptScanCode;
                model.keptScanCode = 0;
            } else {
                require(terminal.taken().size() == seen + 1, "waitForKey did not take exactly one key");
                Key k = terminal.taken()[seen++];
                if (k.code != 0) {
                    expected = k.code;
                } else if (k.scan == 0) {
                    expected = 3;
                } else {
                    model.keptScanCode = k.scan;
                }
            }
            require(code == expected, "waitForKey returned the wrong code");
        } else {
            switch (op) {
            case Operation::whole:
                console.readWholeNumber();
                break;
            case Operation::real:
                console.readRealNumber();
                break;
            case Operation::character:
                console.readCharacter();
                break;
            case Operation::discard:
                console.discardRestOfLine();
                break;
            default:
                console.takeReadStatus();
                break;
            }
            // Every key a read takes goes to the line input, which returns
            // only after Enter.
            for (; seen < terminal.taken().size(); ++seen) {
                model.key(terminal.taken()[seen]);
            }
            require(!model.inLine, "a read returned in the middle of a line input");
        }
        requireCursorOnScreen(console);
    }
    require(terminal.outputComplete(), "the output ends inside a UTF-8 sequence");
    return 0;
}
