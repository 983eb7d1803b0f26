#pragma once

namespace kadlemor {

class TestRun;

// The score model's part of the run: closing place 1, the formula part.
void addScoreModel(TestRun& run);
// Questions 1 to 10, question 6 asked only after the CD/DVD answers 2 and 11.
void addCatalogueOne(TestRun& run);
// Questions 11 to 25.
void addCatalogueTwo(TestRun& run);

}  // namespace kadlemor
