#pragma once

#include <string_view>

#include "console/Console.h"
#include "report/FileReplacement.h"
#include "report/Printer.h"
#include "report/ResultReport.h"

namespace kadlemor {

// What follows an "A" at the file offer and at the print offer: the texts,
// then the steps.
inline constexpr std::string_view fileWarningLines[] = {
    "Upozorneni: Spravny obsah tohoto souboru uvidite pouze pri pouziti DOSOVEHO ",
    "prohlizece. (NC, VC, FAR...)",
};
inline constexpr std::string_view fileWrittenNotice = "Vysledek testu byl zapsan do souboru VYSLEDEK.TXT.";
inline constexpr std::string_view fileFailedNotice =
    "Chyba: vysledek testu se nepodarilo zapsat do souboru VYSLEDEK.TXT.";
inline constexpr std::string_view printingNotice = "Vysledek testu se tiskne...";
inline constexpr std::string_view printFailedNotice = "Chyba: vysledek testu se nepodarilo vytisknout.";
inline constexpr std::string_view continuePrompt = "Pokracujte libovolnou klavesou...";

// After an "A" at the file offer: replaces the file through `replacement`,
// then tells whether it was written (or what went wrong) and waits for a key.
void writeResultFile(const ResultReport& report, Console& console, FileReplacement& replacement);
// After an "A" at the print offer: prints the document, then tells that it is
// printing (or what went wrong) and waits for a key.
void printResult(const ResultReport& report, Printer& printer, Console& console);

}  // namespace kadlemor
