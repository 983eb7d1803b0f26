// Typed lines and a sequence of reads into a Console, each read checked
// against a model of the keyboard line and an exact reference conversion.
//
// Input: bytes 32-255 are typed keys, 10 and 13 are Enter, every other byte
// below 32 is one operation (its value modulo 5): whole-number read,
// real-number read, character read, discard of the rest of the line, taking
// the read status. The keys are all typed ahead; the operations run in order
// for as long as the typed lines can satisfy them.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "BigNumber.h"
#include "FuzzTerminal.h"
#include "console/Console.h"

namespace kadlemor::fuzz {
namespace {

// ---- Reference conversions, written from the grammar with exact integers.

struct WholeReference {
    bool ok = false;
    std::int32_t value = 0;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

WholeReference referenceWhole(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = i < s.size() && s[i] == '$';
    if (hex) {
        ++i;
    }
    if (i == s.size()) {
        return {};
    }
    // Saturates far above any accepted value, so the range test stays exact.
    constexpr std::uint64_t saturated = std::uint64_t{1} << 40;
    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        int d = hex ? hexValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0) {
            return {};
        }
        if (magnitude < saturated) {
            magnitude = magnitude * (hex ? 16u : 10u) + static_cast<std::uint64_t>(d);
        }
    }
    if (hex) {
        if (magnitude > 0xFFFFFFFFu) {
            return {};
        }
        std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        if (negative) {
            bits = 0u - bits;
        }
        return {true, static_cast<std::int32_t>(bits)};  // modular since C++20
    }
    if (magnitude > (negative ? 2147483648u : 2147483647u)) {
        return {};
    }
    std::int64_t v = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return {true, static_cast<std::int32_t>(v)};
}

struct RealToken {
    bool syntaxOk = false;
    bool negative = false;
    BigNumber mantissa;             // all digits, point ignored
    std::size_t significantDigits = 0;  // without leading zeros
    std::int64_t k = 0;             // exponent minus digits after the point
};

RealToken parseRealToken(std::string_view s) {
    RealToken t;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        t.negative = s[i] == '-';
        ++i;
    }
    bool digitOrPoint = false;
    bool point = false;
    std::int64_t fraction = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            digitOrPoint = true;
            t.mantissa.multiplySmall(10);
            t.mantissa.addSmall(static_cast<std::uint32_t>(c - '0'));
            if (!t.mantissa.isZero()) {
                ++t.significantDigits;
            }
            if (point) {
                ++fraction;
            }
        } else if (c == '.' && !point) {
            point = true;
            digitOrPoint = true;
        } else {
            break;
        }
    }
    if (!digitOrPoint) {
        return t;
    }
    std::int64_t exponent = 0;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E') {
            return t;
        }
        WholeReference e = referenceWhole(s.substr(i + 1));
        if (!e.ok || e.value < -4998 || e.value > 4998) {
            return t;
        }
        exponent = e.value;
    }
    t.k = exponent - fraction;
    t.syntaxOk = true;
    return t;
}

// The exact fraction p / q of a token's magnitude.
void exactFraction(const RealToken& t, BigNumber& p, BigNumber& q) {
    if (t.k >= 0) {
        p = product(t.mantissa, BigNumber::powerOfTen(static_cast<std::size_t>(t.k)));
        q = BigNumber(1);
    } else {
        p = t.mantissa;
        q = BigNumber::powerOfTen(static_cast<std::size_t>(-t.k));
    }
}

// The largest finite extended real, (2^64 - 1) * 2^16320, times q.
BigNumber largestTimes(const BigNumber& q) {
    BigNumber m = product(q, BigNumber(UINT64_MAX));
    return m.shiftedLeft(16320);
}

// Whether |r| is within 2^-48 relative (plus a few subnormal steps) of p / q.
bool closeTo(const ExtendedReal& r, const BigNumber& p, const BigNumber& q) {
    constexpr std::int32_t base = 16600;  // covers every binary exponent of an extended real
    BigNumber scaledR;
    if (!r.isZero()) {
        // r = significand * 2^unit, the unit that of the lowest bit.
        const std::int32_t biased = r.biasedExponent() == 0 ? 1 : r.biasedExponent();
        const std::int32_t unit = biased - ExtendedReal::bias - 63;
        scaledR = product(BigNumber(r.significand()), q).shiftedLeft(static_cast<std::size_t>(unit + base));
    }
    BigNumber scaledV = p.shiftedLeft(base);
    BigNumber error = compare(scaledR, scaledV) >= 0 ? difference(scaledR, scaledV) : difference(scaledV, scaledR);
    BigNumber allowed = sum(p.shiftedLeft(base - 48), q.shiftedLeft(base - 16443));
    return compare(error, allowed) <= 0;
}

// Checks the console's real-number result against the token.
void checkReal(std::string_view token, const ExtendedReal& r, bool ok) {
    RealToken t = parseRealToken(token);
    if (!t.syntaxOk) {
        require(!ok && r.isZero(), "a real token outside the grammar was accepted");
        return;
    }
    if (!ok) {
        require(r.isZero(), "a failed real read did not return 0");
    }
    require(!r.isInfinite(), "a real read returned infinity");
    if (t.mantissa.isZero()) {
        require(ok && r.isZero(), "a zero mantissa did not read as 0");
        return;
    }
    if (t.significantDigits <= 19 && t.k >= -27 && t.k <= 27) {
        BigNumber p, q;
        exactFraction(t, p, q);
        const ExtendedReal expected = nearestExtended(p, q);
        require(ok, "a real read within range failed");
        require(r == (t.negative ? -expected : expected), "a real read is not the correctly rounded value");
        return;
    }
    BigNumber p, q;
    exactFraction(t, p, q);
    // Overflow iff the value exceeds the largest extended real, with a
    // relative margin of 2^-40 on either side where either is acceptable.
    BigNumber limit = largestTimes(q);
    BigNumber pScaled = p.shiftedLeft(40);
    BigNumber limitAbove = sum(limit.shiftedLeft(40), limit);
    BigNumber limitBelow = difference(limit.shiftedLeft(40), limit);
    if (compare(pScaled, limitAbove) >= 0) {
        require(!ok, "a real read beyond the extended range did not fail");
        return;
    }
    if (compare(pScaled, limitBelow) <= 0) {
        require(ok, "a real read within the extended range failed");
    }
    if (!ok) {
        return;
    }
    require(r.isZero() || r.negative() == t.negative, "a real read has the wrong sign");
    // Where 10^-k itself leaves the extended range, the division by it may
    // underflow to 0 although the quotient would be representable.
    if (r.isZero() && t.k <= -4933) {
        return;
    }
    require(closeTo(r, p, q), "a real read is too far from the exact value");
}

// ---- Model of the keyboard line.

struct LineModel {
    std::string line;  // the current line with its CR LF
    std::size_t position = 0;
    bool failed = false;
    std::deque<std::string> pending;  // complete lines typed ahead

    // False where the read would wait for a line that was never typed.
    bool ensureByte() {
        if (position < line.size()) {
            return true;
        }
        if (pending.empty()) {
            return false;
        }
        line = pending.front() + "\r\n";
        pending.pop_front();
        position = 0;
        return true;
    }

    // The token scan; nullopt where it would wait for more lines.
    std::optional<std::string> scanToken(std::size_t limit) {
        for (;;) {
            if (!ensureByte()) {
                return std::nullopt;
            }
            if (static_cast<unsigned char>(line[position]) > 32) {
                break;
            }
            ++position;
        }
        std::string token;
        while (position < line.size() && static_cast<unsigned char>(line[position]) > 32 && token.size() < limit) {
            token += line[position++];
        }
        return token;
    }
};

enum class Operation { whole, real, character, discard, takeStatus };

}  // namespace
}  // namespace kadlemor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kadlemor;
    using namespace kadlemor::fuzz;

    FuzzTerminal terminal(ScreenSize{80, 25}, CellPosition{1, 25}, true, true);
    LineModel model;
    std::deque<Operation> operations;
    std::string typing;
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t b = data[i];
        if (b == 10 || b == 13) {
            terminal.press(Key{13, 0});
            model.pending.push_back(typing);
            typing.clear();
        } else if (b >= 32) {
            terminal.press(Key{b, 0});
            // Printable keys beyond the 126th of a line are ignored.
            if (typing.size() < Console::maxTypedCharacters) {
                typing += static_cast<char>(b);
            }
        } else {
            operations.push_back(static_cast<Operation>(b % 5));
        }
    }

    TerminalSession session(terminal);
    Console console(session);
    for (Operation op : operations) {
        LineModel next = model;
        switch (op) {
        case Operation::whole: {
            WholeReference expected{};
            if (!next.failed) {
                std::optional<std::string> token = next.scanToken(32);
                if (!token) {
                    return 0;
                }
                expected = referenceWhole(*token);
                next.failed = !expected.ok;
            }
            bool wasFailed = model.failed;
            std::int32_t value = console.readWholeNumber();
            bool ok = console.status() == ReadStatus::ok;
            require(ok == !next.failed, "whole-number read status differs from the reference");
            require(value == (wasFailed ? 0 : expected.value), "whole-number value differs from the reference");
            break;
        }
        case Operation::real: {
            std::optional<std::string> token;
            if (!next.failed) {
                token = next.scanToken(64);
                if (!token) {
                    return 0;
                }
            }
            const ExtendedReal value = console.readRealNumber();
            bool ok = console.status() == ReadStatus::ok;
            if (model.failed) {
                require(!ok && value.isZero(), "a real read while failed did something");
            } else {
                checkReal(*token, value, ok);
                next.failed = !ok;  // the status is judged by checkReal
            }
            break;
        }
        case Operation::character: {
            std::uint8_t expected = 26;
            if (!next.failed) {
                if (!next.ensureByte()) {
                    return 0;
                }
                expected = static_cast<std::uint8_t>(next.line[next.position++]);
            }
            require(console.readCharacter() == expected, "readCharacter differs from the reference");
            break;
        }
        case Operation::discard:
            if (!next.failed) {
                for (;;) {
                    if (!next.ensureByte()) {
                        return 0;
                    }
                    if (next.line[next.position++] == '\r') {
                        break;
                    }
                }
                if (next.position < next.line.size() && next.line[next.position] == '\n') {
                    ++next.position;
                }
            }
            console.discardRestOfLine();
            break;
        case Operation::takeStatus: {
            ReadStatus s = console.takeReadStatus();
            require((s == ReadStatus::failed) == next.failed, "takeReadStatus differs from the reference");
            next.failed = false;
            break;
        }
        }
        model = next;
        require((console.status() == ReadStatus::failed) == model.failed, "the read status differs from the reference");
        requireCursorOnScreen(console);
    }
    require(terminal.outputComplete(), "the output ends inside a UTF-8 sequence");
    return 0;
}
