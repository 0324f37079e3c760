// The year page's charts as inline SVG: its calendars, a cell a day coloured
// by a class of the day's value, and its rain accumulated day by day against
// the earlier years'.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "report/climate/climate.h"

namespace ventrelle::report {

enum class CalendarOf { mean_temperature, rain };

// The calendars' colour classes, for the page's style sheet.
std::string calendar_style();

// The calendar of `year` from the days of its months in `months` (others are
// passed over), with its legend below. The days not yet come are not drawn.
std::string year_calendar_figure(int year, std::span<const MonthClimate> months,
                                 std::optional<YearMonth> in_progress,
                                 CalendarOf of);

// The rain accumulated from the 1st of January of `year` and of each earlier
// year in `months`, a line each; empty when `year` has no rain.
std::string rain_accumulation_figure(int year,
                                     std::span<const MonthClimate> months);

// The wind rose of the year's months summed; empty without a wind reading.
std::string year_rose_figure(int year, std::span<const MonthClimate> months);

}  // namespace ventrelle::report
