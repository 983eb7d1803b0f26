/*
 * Runs a BrowserPrinter against an in-memory page and checks when the printout reaches the page,
 * in which encoding, and how the outcome comes back. The printer shares the caller's status
 * variable: a refused print sets it to failed, and a status already failed keeps the page from
 * being asked.
 */
#include "web/BrowserPrinter.h"

#include <gtest/gtest.h>

#include "web/ScriptedHost.h"

namespace kadlemor {
namespace {

using testing::ScriptedHost;

TEST(BrowserPrinter, ThePrintoutIsShownAtItsEndInUnicodeGlyphs) {
    ScriptedHost host;
    IoStatus status = IoStatus::ok;
    BrowserPrinter printer(status, host);
    // C9 CD BB are ╔═╗ in code page 437, as BA and B3 below are ║ and │; the page must receive
    // them as UTF-8.
    printer.writeText("\xc9\xcd\xbb Vysledek");
    printer.endLine();
    EXPECT_TRUE(host.printouts().empty()) << "nothing is shown before the end of the printout";
    printer.writeText("\xba 4299 \xb3");
    printer.endLine();
    printer.finishPrintout();
    ASSERT_EQ(host.printouts().size(), 1U);
    EXPECT_EQ(host.printouts()[0], "╔═╗ Vysledek\n║ 4299 │\n");
    EXPECT_EQ(status, IoStatus::ok);
    EXPECT_EQ(printer.failureReason(), "");

    // A second printout starts empty.
    printer.writeText("x");
    printer.endLine();
    printer.finishPrintout();
    ASSERT_EQ(host.printouts().size(), 2U);
    EXPECT_EQ(host.printouts()[1], "x\n");
}

TEST(BrowserPrinter, ADialogThatCannotOpenIsAFailureWithThePagesWords) {
    ScriptedHost host;
    host.refusePrint("tisk zakazan");
    IoStatus status = IoStatus::ok;
    BrowserPrinter printer(status, host);
    printer.writeText("radek");
    printer.endLine();
    // The scripted page keeps the text even when it refuses, so the refusal shows only in the
    // status and the reason.
    printer.finishPrintout();
    EXPECT_EQ(status, IoStatus::failed);
    EXPECT_EQ(printer.failureReason(), "tisk zakazan");
}

TEST(BrowserPrinter, WhileTheStatusIsFailedNothingIsPrinted) {
    ScriptedHost host;
    IoStatus status = IoStatus::failed;
    BrowserPrinter printer(status, host);
    printer.writeText("radek");
    printer.endLine();
    printer.finishPrintout();
    EXPECT_TRUE(host.printouts().empty());
    EXPECT_EQ(status, IoStatus::failed);
}

}  // namespace
}  // namespace kadlemor
