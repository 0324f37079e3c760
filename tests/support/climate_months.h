// What the tests of the months' climate build their months from.
#pragma once

#include <cstdint>
#include <string>

#include "document/document.h"
#include "format/station_time.h"
#include "recordfile/header_block.h"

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
