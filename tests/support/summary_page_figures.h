// The figures of the pages over the months read back from their HTML: a
// year's table and calendars, the index, and the records, each record
// checked to be the highest or lowest its months show, a tie said.
#pragma once

#include <span>
#include <string>

#include "support/shown_figures.h"

namespace ventrelle::test_support {

void read_year(Figures& figures, int year, const std::string& page);
void read_index(Figures& figures, const std::string& page);
void read_records(Figures& figures, const std::string& page,
                  std::span<const Month> months);

}  // namespace ventrelle::test_support
