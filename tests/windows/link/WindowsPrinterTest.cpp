// The printer channel on Windows (run under wine): the port's bytes, and a
// printout with no printer at all told with the system's words.

#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/IoStatus.h"
#include "windows/WindowsPrinter.h"

namespace kadlemor {
namespace {

namespace fs = std::filesystem;

TEST(WindowsPrinter, ThePortGetsEachLineWithCrLfAndTheBytesAsTheyAre) {
    // A file stands in for the parallel port: both are written alike.
    const fs::path port = fs::temp_directory_path() / ("kadlemor-port-" + std::to_string(::GetCurrentProcessId()));
    std::ofstream(port, std::ios::binary).close();
    {
        IoStatus status = IoStatus::ok;
        WindowsPrinter printer(status, port.wstring());
        ASSERT_TRUE(printer.usesPort());
        printer.writeText("VYSLEDEK \xC9\xCD");
        printer.endLine();
        printer.writeText("bez konce");
        printer.finishPrintout();
        EXPECT_EQ(status, IoStatus::ok);
        EXPECT_EQ(printer.failureReason(), "");
    }
    std::ifstream in(port, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    EXPECT_EQ(bytes, "VYSLEDEK \xC9\xCD\r\nbez konce");
    fs::remove(port);
}

TEST(WindowsPrinter, NoPortAndNoPrinterIsAFailedPrintoutWithTheSystemsWords) {
    // wine here has no printer: the spooler refuses, and says why.
    if (DWORD length = 0; ::GetDefaultPrinterW(nullptr, &length) || length != 0) {
        GTEST_SKIP() << "this system has a default printer";
    }
    IoStatus status = IoStatus::ok;
    WindowsPrinter printer(status, L"");
    EXPECT_FALSE(printer.usesPort());
    printer.writeText("radek");
    printer.endLine();
    printer.writeText("dalsi");
    printer.endLine();
    printer.finishPrintout();
    EXPECT_EQ(status, IoStatus::failed);
    const std::string reason = printer.failureReason();
    EXPECT_NE(reason, "");
    for (char c : reason) {
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << reason;
    }
}

}  // namespace
}  // namespace kadlemor
