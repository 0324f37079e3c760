// The figures of the pages over the months read back from their HTML: a
// year's table and calendars, the index, the records and a month's rank,
// each record and rank checked against what its months show, a tie said.
#pragma once

#include <span>
#include <string>

#include "support/shown_figures.h"

namespace ventrelle::test_support {

void read_year(Figures& figures, int year, const std::string& page);
void read_index(Figures& figures, const std::string& page);
void read_records(Figures& figures, const std::string& page,
                  std::span<const Month> months);
// A month's standing among the same months of other years, "2ᵉ mois de
// juillet le plus pluvieux sur 3", against what their pages show.
void read_ranks(Figures& figures, Month m, const std::string& page,
                std::span<const Month> months);

}  // namespace ventrelle::test_support
