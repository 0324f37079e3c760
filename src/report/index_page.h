// The index page of the months, and the line each month's page carries so
// that the index and later runs can use it without reading the month again:
// the length and change time of the monthly file it was made from, and the
// month's headline figures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "report/month_summary.h"

namespace ventrelle::report {

struct MonthFigures {
  int year = 0;
  int month = 0;
  std::uint64_t observations = 0;
  std::optional<double> temp_min, temp_max, temp_mean, rain, gust, pressure_min,
      pressure_max;
};

MonthFigures figures_of(const MonthSummary& summary);

struct PageStamp {
  std::string version;
  files::FileStamp source;
  MonthFigures figures;
};

// "<!-- ventrelle-report VERSION source=SIZE:NANOSECONDS month=2026-12 ... -->"
std::string stamp_line(const PageStamp& stamp);

// The stamp found in the first bytes of a page, if any.
std::optional<PageStamp> read_stamp(std::string_view page_start);

// The index of `months` (in any order): a table of their headline figures,
// linked to their pages, and with two months or more a chart of each month's
// temperature range and rain.
std::string compose_index_page(std::vector<MonthFigures> months,
                               std::string_view version);

}  // namespace ventrelle::report
