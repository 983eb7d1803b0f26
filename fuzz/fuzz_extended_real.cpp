// The integer extended real against the x87 itself: the input is one or two
// real-number tokens separated by a blank. Each is read both ways, with the
// same verdict and the same bits required; where both read, their product,
// their quotient and the first one's tenfold (the graphics points) must
// also agree bit for bit with the hardware's.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzTerminal.h"
#include "X87Reference.h"

#ifndef KADLEMOR_X87_REFERENCE
#error "fuzz_extended_real needs the x87: long double with a 64-bit significand"
#endif

namespace kadlemor::fuzz {
namespace {

void requireSame(const ExtendedReal& software, long double hardware, const char* what) {
    // A NaN has no counterpart: this type gives infinity there, and every
    // caller refuses both alike.
    if (std::isnan(hardware)) {
        require(software.isInfinite(), what);
        return;
    }
    require(software == x87::fromHardware(hardware), what);
}

struct Read {
    numbers::RealNumber software;
    x87::Reading hardware;
};

Read readBoth(std::string_view token) {
    Read r{numbers::parseRealNumber(token), x87::parseReal(token)};
    require(r.software.ok == r.hardware.ok, "the verdict on a token differs from the x87's");
    requireSame(r.software.value, r.hardware.value, "a token's value differs from the x87's");
    return r;
}

}  // namespace
}  // namespace kadlemor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kadlemor;
    using namespace kadlemor::fuzz;

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t blank = input.find(' ');
    const fuzz::Read a = readBoth(input.substr(0, blank));
    if (blank == std::string_view::npos) {
        return 0;
    }
    const fuzz::Read b = readBoth(input.substr(blank + 1));
    if (!a.software.ok || !b.software.ok) {
        return 0;
    }
    const long double x = a.hardware.value;
    const long double y = b.hardware.value;
    requireSame(a.software.value * b.software.value, x * y, "a product differs from the x87's");
    requireSame(a.software.value / b.software.value, x / y, "a quotient differs from the x87's");
    requireSame(a.software.value * ExtendedReal::fromWhole(10), x * 10.0L, "a tenfold differs from the x87's");
    const ExtendedReal magnitude = a.software.value.negative() ? -a.software.value : a.software.value;
    requireSame(magnitude.timesTenPlus(7), std::fabs(x) * 10.0L + 7.0L,
                "times ten plus a digit differs from the x87's");
    return 0;
}
