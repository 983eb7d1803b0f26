#pragma once

#include <cstdint>
#include <string_view>

#include "console/Console.h"
#include "questionnaire/QuestionEngine.h"
#include "report/FileReplacement.h"
#include "report/Printer.h"

namespace kadlemor {

inline constexpr std::string_view fileOfferPrompt = "Prejete si zapsat vysledek testu do souboru? (A/N): ";
inline constexpr std::string_view printOfferPrompt = "Prejete si vysledek testu vytisknout? (A/N): ";

// Asks whether to write the result file, and on "A" writes it.
void offerResultFile(QuestionEngine& engine, Console& console, FileReplacement& replacement,
                     std::int16_t total);
// Writes an empty line, asks whether to print the result, and on "A" prints it.
void offerPrintout(QuestionEngine& engine, Console& console, Printer& printer, std::int16_t total);

}  // namespace kadlemor
