// What the tests of the months' climate build their months from.
#pragma once

#include <cstdint>
#include <string>

#include "document/document.h"
#include "format/station_time.h"
#include "recordfile/header_block.h"
#include "report/climate/climate.h"

namespace ventrelle::test_support {

// UTC of `hour` hours after local midnight of a day; the tests' months are
// either all winter time (UTC+1) or, from April to September, all summer
// time (UTC+2).
inline std::int64_t at(int year, int month, int day, int hour) {
  const int offset = month >= 4 && month <= 9 ? 2 : 1;
  return days_from_civil(year, static_cast<unsigned>(month),
                         static_cast<unsigned>(day)) *
             86400 +
         (hour - offset) * 3600;
}

// February 2026, from Sunday the 1st, its 28 days whole: Tn 2 °C at 05:00,
// Tx 8 °C at 14:00, no rain, a 30 km/h gust from the north at 13:00, but
// for a day at each count's threshold or just short of it.
inline report::MonthClimate edge_february() {
  report::MonthClimate month;
  month.year = 2026;
  month.month = 2;
  for (int d = 1; d <= 28; ++d) {
    report::DayClimate day;
    day.day = d;
    day.hours_covered = 24;
    day.tn = report::DayReading{2, at(2026, 2, d, 5)};
    day.tx = report::DayReading{8, at(2026, 2, d, 14)};
    day.rain = 0;
    day.gust = report::DayGust{30, at(2026, 2, d, 13), 0};
    month.days.push_back(day);
  }
  const auto temperatures = [&](int d, double tn, double tx) {
    month.days[static_cast<std::size_t>(d - 1)].tn->value = tn;
    month.days[static_cast<std::size_t>(d - 1)].tx->value = tx;
  };
  const auto rain = [&](int d, double mm) {
    month.days[static_cast<std::size_t>(d - 1)].rain = mm;
  };
  const auto gust = [&](int d, double speed) {
    month.days[static_cast<std::size_t>(d - 1)].gust->speed = speed;
  };
  temperatures(1, -5, 3);
  temperatures(2, -4.9, 3);
  temperatures(3, -10, -2);
  temperatures(4, -9.9, 0.1);
  rain(5, 5);
  rain(6, 4.9);
  rain(7, 10);
  rain(8, 9.9);
  gust(9, 58);
  gust(10, 57.9);
  gust(11, 100);
  gust(12, 99.9);
  temperatures(13, 20, 35);
  temperatures(14, 15, 34.9);
  // Either side of the decades' edges.
  rain(20, 0.5);
  rain(21, 0.2);
  return month;
}

// The header block of an outdoor suite with temperature, wind, solar
// radiation and rain, and of a barometer, as the recorder titles them.
inline std::string outdoor_and_barometer_header() {
  return compose_header_block(member(
      member(
          parse_document(
              R"({"data":{"ts":0,"conditions":[)"
              R"({"lsid":11,"data_structure_type":1,"txid":1,"temp":50,)"
              R"("wind_speed_avg_last_10_min":1,)"
              R"("wind_dir_scalar_avg_last_10_min":0,)"
              R"("wind_speed_hi_last_10_min":2,)"
              R"("wind_dir_at_hi_speed_last_10_min":0,"rain_size":2,)"
              R"("solar_rad":0,"rainfall_daily":0},)"
              R"({"lsid":12,"data_structure_type":3,"bar_sea_level":30.0}]}})"),
          "data"),
      "conditions"));
}

}  // namespace ventrelle::test_support
