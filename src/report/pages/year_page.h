// The page of one year, "WLL_2026.html": its calendars, its months side by
// side with their climatological counts, its wind rose and its rain against
// the earlier years', drawn from the kept climate of the months alone.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/climate/climate.h"
#include "report/pages/climate_text.h"
#include "report/read/station_file.h"

namespace ventrelle::report {

struct YearPageFacts {
  std::string version;  // "1.0.0"
  // Every year that has a monthly file, ascending (previous and next links).
  std::vector<int> years;
  std::optional<YearMonth> in_progress;  // the month still being recorded
  Station station{};
};

// `months`: all kept months, sorted.
std::string compose_year_page(int year, std::span<const MonthClimate> months,
                              const YearPageFacts& facts);

}  // namespace ventrelle::report
