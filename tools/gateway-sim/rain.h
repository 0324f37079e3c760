// Rain as a tipping-bucket collector of 0.2 mm counts it: showers on wet
// days, a few hours each, as tips at set moments, so that every counter of
// the outdoor record is a count of the same tips.
#pragma once

#include <cstdint>
#include <optional>

namespace gateway_sim {

// A run of tips with less than a day between one and the next.
struct Storm {
  int tips = 0;
  std::int64_t start = 0;  // the first tip
  std::int64_t end = 0;    // the last tip
};

// The rain readings at `ts`: rates in counts per hour, amounts in counts.
struct RainReadings {
  bool raining = false;  // a tip within the last quarter hour, or falling now
  // How wet recent rain keeps the air: 1 in a shower, back to 0 over the
  // hours after it.
  double wetness = 0;
  int rate_last = 0;
  int rate_hi = 0;  // over the last minute
  int last_15_min = 0;
  int rate_hi_last_15_min = 0;
  int last_60_min = 0;
  int last_24_hr = 0;
  // Since the station's local midnight, first of the month, first of January.
  int daily = 0;
  int monthly = 0;
  int year = 0;
  std::optional<Storm> storm;       // under way: a tip within the last day
  std::optional<Storm> last_storm;  // the one before
};

RainReadings rain_readings(std::int64_t ts);

}  // namespace gateway_sim
