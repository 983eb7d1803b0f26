#pragma once

#include <cstddef>
#include <span>

#include "questionnaire/Question.h"
#include "questionnaire/ScoreSheet.h"

namespace kadlemor {

struct CatalogueEntry {
    Question question;
    Scoring scoring = Scoring::points;
};

inline constexpr std::size_t catalogueSize = 25;

// The questions in their order, as constant data; question 6 (Scoring::cdSpeed)
// is asked only after the CD/DVD answers 2 and 11.
std::span<const CatalogueEntry, catalogueSize> catalogue();

}  // namespace kadlemor
