#include "rain.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "calendar.h"
#include "noise.h"
#include "pressure.h"

namespace gateway_sim {

namespace {

// Rain is decided per five minutes.
constexpr std::int64_t kSlot = 300;
constexpr std::int64_t kSlotsPerHour = kHour / kSlot;
constexpr std::int64_t kQuarter = 15 * 60;
// How far back, in slots, the last storm is looked for.
constexpr std::int64_t kStormSearch = 400 * kDay / kSlot;

struct Shower {
  std::int64_t first_slot;  // within the hour
  std::int64_t end_slot;
  int peak;  // most tips in one slot
};

// Lows bring wet days; a day under a high stays mostly dry.
bool wet_day(std::int64_t day) {
  const double noon_pressure = pressure_hpa(day * kDay + 11 * kHour);
  const double chance =
      std::clamp(0.4 + (1013 - noon_pressure) / 25, 0.1, 0.85);
  return noise(kWetDay, day) < chance;
}

std::optional<Shower> shower_in_hour(std::int64_t hour) {
  // Wet days go by the station's winter-time days.
  const std::int64_t day = floor_div(hour * kHour + kHour, kDay);
  if (noise(kShowerHour, hour) >= 0.15 || !wet_day(day)) {
    return std::nullopt;
  }
  Shower shower;
  shower.first_slot = static_cast<std::int64_t>(noise(kShowerStart, hour) * 8);
  shower.end_slot = std::min<std::int64_t>(
      kSlotsPerHour,
      shower.first_slot + 2 +
          static_cast<std::int64_t>(noise(kShowerLength, hour) * 6));
  shower.peak = 1 + static_cast<int>(noise(kShowerPeak, hour) * 5);
  return shower;
}

int tips_in_slot(std::int64_t slot) {
  const std::int64_t hour = floor_div(slot, kSlotsPerHour);
  const std::optional<Shower> shower = shower_in_hour(hour);
  const std::int64_t in_hour = slot - hour * kSlotsPerHour;
  if (!shower || in_hour < shower->first_slot || in_hour >= shower->end_slot) {
    return 0;
  }
  return 1 + static_cast<int>(noise(kTips, slot) * shower->peak);
}

// Tips fall strictly inside their slot, so no tip lies on a midnight.
std::int64_t tip_time(std::int64_t slot, int tip, int tips) {
  return slot * kSlot + (tip + 1) * kSlot / (tips + 1);
}

// Tips of the slot that have fallen by `now`.
int tips_by(std::int64_t slot, std::int64_t now) {
  const int tips = tips_in_slot(slot);
  int fallen = 0;
  while (fallen < tips && tip_time(slot, fallen, tips) <= now) ++fallen;
  return fallen;
}

// Tips in the interval (from, to].
int tips_between(std::int64_t from, std::int64_t to) {
  int total = 0;
  for (std::int64_t slot = floor_div(from, kSlot); slot <= floor_div(to, kSlot);
       ++slot) {
    const int tips = tips_in_slot(slot);
    for (int tip = 0; tip < tips; ++tip) {
      const std::int64_t at = tip_time(slot, tip, tips);
      if (at > from && at <= to) ++total;
    }
  }
  return total;
}

// Counts per hour at the pace of the slot holding `ts`.
int rain_rate(std::int64_t ts) {
  return tips_in_slot(floor_div(ts, kSlot)) * static_cast<int>(kSlotsPerHour);
}

int highest_rate(std::int64_t from, std::int64_t to) {
  int highest = 0;
  for (std::int64_t slot = floor_div(from, kSlot); slot <= floor_div(to, kSlot);
       ++slot) {
    highest = std::max(highest, rain_rate(slot * kSlot));
  }
  return highest;
}

// Each tip of the last three hours, weighed by how recently it fell.
double wetness(std::int64_t now) {
  constexpr double kDrying = 45 * 60;  // seconds for a tip to weigh 1/e
  double weight = 0;
  for (std::int64_t slot = floor_div(now - 3 * kHour, kSlot);
       slot <= floor_div(now, kSlot); ++slot) {
    const int tips = tips_in_slot(slot);
    for (int tip = 0; tip < tips; ++tip) {
      const std::int64_t at = tip_time(slot, tip, tips);
      if (at <= now)
        weight += std::exp(-static_cast<double>(now - at) / kDrying);
    }
  }
  return std::min(1.0, weight / 3);
}

// The latest slot from `slot` back to `limit` with a tip fallen by `now`.
std::optional<std::int64_t> last_wet_slot(std::int64_t slot, std::int64_t limit,
                                          std::int64_t now) {
  for (; slot >= limit; --slot) {
    if (tips_by(slot, now) > 0) return slot;
  }
  return std::nullopt;
}

// The storm whose last tip by `now` lies in `last_slot`: every earlier tip
// less than a day before the next one belongs to it.
Storm storm_ending_in(std::int64_t last_slot, std::int64_t now) {
  Storm storm;
  storm.end =
      tip_time(last_slot, tips_by(last_slot, now) - 1, tips_in_slot(last_slot));
  storm.start = storm.end;
  for (std::int64_t slot = last_slot; (slot + 1) * kSlot > storm.start - kDay &&
                                      last_slot - slot < kStormSearch;
       --slot) {
    const int tips = tips_in_slot(slot);
    for (int tip = tips - 1; tip >= 0; --tip) {
      const std::int64_t at = tip_time(slot, tip, tips);
      if (at > now) continue;
      if (at <= storm.start - kDay) break;
      ++storm.tips;
      storm.start = at;
    }
  }
  return storm;
}

// The storm under way at `now`, if any, and the one before it.
std::pair<std::optional<Storm>, std::optional<Storm>> storms(std::int64_t now) {
  const std::int64_t slot = floor_div(now, kSlot);
  std::optional<Storm> current;
  std::int64_t search_from = slot;
  if (const auto wet = last_wet_slot(slot, floor_div(now - kDay, kSlot), now)) {
    const Storm storm = storm_ending_in(*wet, now);
    if (storm.end > now - kDay) {
      current = storm;
      search_from = floor_div(storm.start - kDay, kSlot);
    }
  }
  std::optional<Storm> previous;
  if (const auto wet = last_wet_slot(search_from, slot - kStormSearch, now)) {
    previous = storm_ending_in(*wet, now);
  }
  return {current, previous};
}

}  // namespace

RainReadings rain_readings(std::int64_t ts) {
  RainReadings rain;
  rain.rate_last = rain_rate(ts);
  rain.rate_hi = std::max(rain.rate_last, rain_rate(ts - 60));
  rain.last_15_min = tips_between(ts - kQuarter, ts);
  rain.rate_hi_last_15_min = highest_rate(ts - kQuarter, ts);
  rain.last_60_min = tips_between(ts - kHour, ts);
  rain.last_24_hr = tips_between(ts - kDay, ts);
  rain.raining = rain.last_15_min > 0 || rain.rate_last > 0;
  rain.wetness = wetness(ts);

  const CounterStarts starts = counter_starts(ts);
  rain.daily = tips_between(starts.day, ts);
  rain.monthly = tips_between(starts.month, ts);
  rain.year = tips_between(starts.year, ts);
  std::tie(rain.storm, rain.last_storm) = storms(ts);
  return rain;
}

}  // namespace gateway_sim
