#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/station_time.h"
#include "report/climate_section.h"
#include "report/records_page.h"
#include "report/year_page.h"

namespace ventrelle::report {
namespace {

// UTC of `hour` hours after local midnight; winter months only (UTC+1).
std::int64_t at(int year, int month, int day, int hour) {
  return days_from_civil(year, static_cast<unsigned>(month),
                         static_cast<unsigned>(day)) *
             86400 +
         (hour - 1) * 3600;
}

MonthClimate month_of(int year, int month, double tn, double tx,
                      double rain) {
  MonthClimate result;
  result.year = year;
  result.month = month;
  for (int d = 1; d <= days_in_month(year, month); ++d) {
    DayClimate day;
    day.day = d;
    day.hours_covered = 24;
    day.tn = DayReading{tn, at(year, month, d, 5)};
    day.tx = DayReading{tx, at(year, month, d, 14)};
    day.rain = rain;
    result.days.push_back(day);
  }
  return result;
}

TEST(YearPage, SmokeAllThreeCompose) {
  const std::vector<MonthClimate> months = {month_of(2025, 1, -2, 4, 1),
                                            month_of(2026, 1, -1, 6, 2)};
  const std::string year =
      compose_year_page(2026, months, {"1.0.0", {2025, 2026}, std::nullopt});
  EXPECT_NE(year.find("WLL_2025.html"), std::string::npos);
  EXPECT_NE(year.find("WLL_2026-01.html"), std::string::npos);
  const std::string records =
      compose_records_page(months, std::nullopt, "1.0.0");
  EXPECT_NE(records.find("Records de janvier"), std::string::npos);
  const std::string section =
      month_climate_section({2026, 1}, months, std::nullopt);
  EXPECT_NE(section.find("Tableau climatologique"), std::string::npos);
}

}  // namespace
}  // namespace ventrelle::report
