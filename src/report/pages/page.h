// The page of one month: headline figures, charts, the daily table, the
// interruptions and the latest observation, in French, as one HTML file that
// needs nothing else to be read or printed.
#pragma once

#include <optional>
#include <string>

#include "recordfile/line_format.h"
#include "report/month/month_summary.h"
#include "report/read/monthly_reader.h"
#include "report/read/station_file.h"

namespace ventrelle::report {

struct PageFacts {
  std::string source_name;  // "WLL_2026-12.txt"
  std::string stamp_line;   // carried on the page's second line
  std::string version;
  LineCounts counts;
  // The months before and after that have files, linked from the page.
  std::optional<YearMonth> previous;
  std::optional<YearMonth> next;
  std::string climate_section;  // after the headline cards
  std::string climate_tableau;  // last, a printed page of its own
  Station station{};
};

std::string compose_month_page(const MonthSummary& summary,
                               const PageFacts& facts);

}  // namespace ventrelle::report
