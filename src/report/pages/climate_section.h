// The month page's climate section: the month's counts and degree days (and
// the days left out), where it ranks among the same calendar month of other
// years, how it compares with the earlier ones, links to its year page and
// the records page; and, at the page's end, the tableau climatologique
// mensuel, a row per day, laid out to print on one A4 page of its own.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "report/climate/climate.h"
#include "report/read/station_file.h"

namespace ventrelle::report {

std::string month_climate_section(YearMonth month,
                                  std::span<const MonthClimate> months,
                                  std::optional<YearMonth> in_progress);

// Its rules come with the section, which the page holds too; the station's
// particulars head it.
std::string month_climate_tableau(YearMonth month,
                                  std::span<const MonthClimate> months,
                                  std::optional<YearMonth> in_progress,
                                  const Station& station = {});

}  // namespace ventrelle::report
