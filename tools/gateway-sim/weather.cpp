#include "weather.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>

namespace gateway_sim {

namespace {

using Json = nlohmann::ordered_json;

constexpr double kPi = 3.14159265358979323846;

// A notional station in central France; its civil day starts at 23:00 UTC,
// which is what the daily, monthly and yearly rain counters follow.
constexpr double kLatitude = 46.2;
constexpr double kLongitude = 4.8;
constexpr std::int64_t kUtcOffset = 3600;
constexpr double kAltitudeDrop = 0.521;  // inHg between sea level and 145 m

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;
// Rain is decided per five minutes; a storm ends after a day without a tip.
constexpr std::int64_t kSlot = 300;
constexpr std::int64_t kSlotsPerHour = kHour / kSlot;
// How far back, in slots, the last storm is looked for.
constexpr std::int64_t kStormSearch = 400 * kDay / kSlot;

// One independent noise stream per quantity.
enum Stream : std::uint64_t {
  kTempWeather = 1,
  kTempShort,
  kHumidity,
  kCloud,
  kWindDay,
  kWind10,
  kWind2,
  kWind1,
  kWindLast,
  kGust2,
  kGust10,
  kDirPrevailing,
  kDir2,
  kDir1,
  kDirLast,
  kDirGust2,
  kDirGust10,
  kWetDay,
  kShowerHour,
  kShowerStart,
  kShowerLength,
  kShowerPeak,
  kTips,
  kPressureSlow,
  kPressureFast,
  kIndoorTemp,
  kIndoorHum,
};

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Uniform in [0, 1), fixed by the stream and the index.
double unit(Stream stream, std::int64_t index) {
  const std::uint64_t bits =
      mix(mix(stream) ^ static_cast<std::uint64_t>(index));
  return static_cast<double>(bits >> 11) / 9007199254740992.0;
}

// In [-1, 1], changing smoothly over about `period` seconds.
double wander(Stream stream, std::int64_t ts, double period) {
  const double x = static_cast<double>(ts) / period;
  const double cell = std::floor(x);
  const double f = x - cell;
  const double s = f * f * (3 - 2 * f);
  const auto i = static_cast<std::int64_t>(cell);
  const double a = 2 * unit(stream, i) - 1;
  const double b = 2 * unit(stream, i + 1) - 1;
  return a + (b - a) * s;
}

// Dividing the rounded whole number keeps 66.9 written as 66.9.
double round_to(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

double radians(double degrees) { return degrees * kPi / 180; }

double to_fahrenheit(double celsius) { return celsius * 9 / 5 + 32; }
double to_celsius(double fahrenheit) { return (fahrenheit - 32) * 5 / 9; }

// Showers come on wet days, a few hours each, as collector tips at set
// moments, so that every counter is a count of the same tips.
struct Shower {
  std::int64_t first_slot;  // within the hour
  std::int64_t end_slot;
  int peak;  // most tips in one slot
};

std::optional<Shower> shower_in_hour(std::int64_t hour) {
  const std::int64_t day = floor_div(hour * kHour + kUtcOffset, kDay);
  if (unit(kWetDay, day) >= 0.3 || unit(kShowerHour, hour) >= 0.15) {
    return std::nullopt;
  }
  Shower shower;
  shower.first_slot = static_cast<std::int64_t>(unit(kShowerStart, hour) * 8);
  shower.end_slot = std::min<std::int64_t>(
      kSlotsPerHour,
      shower.first_slot + 2 +
          static_cast<std::int64_t>(unit(kShowerLength, hour) * 6));
  shower.peak = 1 + static_cast<int>(unit(kShowerPeak, hour) * 5);
  return shower;
}

int tips_in_slot(std::int64_t slot) {
  const std::int64_t hour = floor_div(slot, kSlotsPerHour);
  const std::optional<Shower> shower = shower_in_hour(hour);
  const std::int64_t in_hour = slot - hour * kSlotsPerHour;
  if (!shower || in_hour < shower->first_slot || in_hour >= shower->end_slot) {
    return 0;
  }
  return 1 + static_cast<int>(unit(kTips, slot) * shower->peak);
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

// Counts per hour at the slot's pace.
int rain_rate(std::int64_t slot) {
  return tips_in_slot(slot) * static_cast<int>(kSlotsPerHour);
}

struct Storm {
  int tips = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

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

// The storm under way at `now` (a tip within the last day), if any, and the
// one before it.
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

// Hours of local solar time, 0 to 24.
double solar_hour(std::int64_t ts) {
  const double days = static_cast<double>(ts) / kDay;
  return std::fmod(std::fmod(days, 1.0) * 24 + kLongitude / 15 + 24, 24.0);
}

// Sine of the sun's elevation at `ts`.
double sun_height(std::int64_t ts) {
  const double days = static_cast<double>(ts) / kDay;
  const double day_of_year = std::fmod(days, 365.2422);
  const double declination =
      radians(-23.44) * std::cos(2 * kPi * (day_of_year + 10) / 365.2422);
  const double hour_angle = radians((solar_hour(ts) - 12) * 15);
  return std::sin(radians(kLatitude)) * std::sin(declination) +
         std::cos(radians(kLatitude)) * std::cos(declination) *
             std::cos(hour_angle);
}

double dew_point_celsius(double celsius, double humidity) {
  const double gamma =
      std::log(humidity / 100) + 17.62 * celsius / (243.12 + celsius);
  return 243.12 * gamma / (17.62 - gamma);
}

double wet_bulb_celsius(double t, double rh) {
  return t * std::atan(0.151977 * std::sqrt(rh + 8.313659)) +
         std::atan(t + rh) - std::atan(rh - 1.676331) +
         0.00391838 * std::pow(rh, 1.5) * std::atan(0.023101 * rh) - 4.686035;
}

double heat_index_fahrenheit(double t, double rh) {
  // Cool air feels as warm as it is.
  if (t < 58) return t;
  const double simple = 0.5 * (t + 61 + (t - 68) * 1.2 + rh * 0.094);
  if ((simple + t) / 2 < 80) return simple;
  return -42.379 + 2.04901523 * t + 10.14333127 * rh - 0.22475541 * t * rh -
         0.00683783 * t * t - 0.05481717 * rh * rh + 0.00122874 * t * t * rh +
         0.00085282 * t * rh * rh - 0.00000199 * t * t * rh * rh;
}

double wind_chill_fahrenheit(double t, double mph) {
  if (t > 50 || mph < 3) return t;
  const double v = std::pow(mph, 0.16);
  return 35.74 + 0.6215 * t - 35.75 * v + 0.4275 * t * v;
}

// Degrees 1 to 360 (north is 360), or 0 when calm.
int compass_degrees(double degrees, double speed) {
  if (speed <= 0) return 0;
  const int whole = static_cast<int>(
      std::lround(std::fmod(std::fmod(degrees, 360) + 360, 360)));
  return whole == 0 ? 360 : whole;
}

double pressure_hpa(std::int64_t ts) {
  return 1015.5 + 11 * wander(kPressureSlow, ts, 3.5 * kDay) +
         3 * wander(kPressureFast, ts, 16 * kHour);
}

double inches_of_mercury(double hpa) { return hpa / 33.8639; }

// Local midnight of the day, of the first of the month and of the first of
// January holding `ts`, as Unix timestamps.
struct CounterStarts {
  std::int64_t day;
  std::int64_t month;
  std::int64_t year;
};

CounterStarts counter_starts(std::int64_t ts) {
  using namespace std::chrono;
  const sys_days local_day{days(floor_div(ts + kUtcOffset, kDay))};
  const year_month_day date{local_day};
  const auto utc = [](sys_days day) {
    return static_cast<std::int64_t>(day.time_since_epoch().count()) * kDay -
           kUtcOffset;
  };
  return {utc(local_day), utc(sys_days{date.year() / date.month() / 1}),
          utc(sys_days{date.year() / January / 1})};
}

Json outdoor_record(std::int64_t ts) {
  const std::int64_t slot = floor_div(ts, kSlot);
  const bool raining =
      tips_between(ts - 15 * 60, ts) > 0 || rain_rate(slot) > 0;

  const double hour = solar_hour(ts);
  const double warmth = std::cos(2 * kPi * (hour - 15) / 24);
  const double day_of_year =
      std::fmod(static_cast<double>(ts) / kDay, 365.2422);
  const double cloud = std::clamp(
      0.45 + 0.55 * wander(kCloud, ts, 5 * kHour) + (raining ? 0.5 : 0), 0.0,
      1.0);

  const double season =
      11.5 - 8.5 * std::cos(2 * kPi * (day_of_year - 18) / 365.2422);
  const double celsius = season + (3 + 3.5 * (1 - cloud)) * warmth +
                         3 * wander(kTempWeather, ts, 2 * kDay) +
                         0.4 * wander(kTempShort, ts, 20 * 60) -
                         (raining ? 1.5 : 0);
  const double humidity =
      std::clamp(round_to(70 - 18 * warmth + 9 * wander(kHumidity, ts, kDay) +
                              (raining ? 18 : 0),
                          1),
                 15.0, 99.0);

  const double sun = std::max(0.0, sun_height(ts));
  const int solar_rad = static_cast<int>(
      std::lround(1080 * std::pow(sun, 1.15) * (1 - 0.75 * cloud * cloud)));
  const double uv_index = round_to(solar_rad * (0.004 + 0.006 * sun), 1);

  const double breeze =
      std::max(0.0, 3.5 + 4 * sun + 2.5 * wander(kWindDay, ts, kDay) +
                        (raining ? 3 : 0));
  const double avg_10 = std::max(0.0, breeze + 1.2 * wander(kWind10, ts, 1800));
  const double avg_2 = std::max(0.0, avg_10 + 1.0 * wander(kWind2, ts, 240));
  const double avg_1 = std::max(0.0, avg_2 + 0.7 * wander(kWind1, ts, 90));
  // The sensor reports whole miles per hour.
  const double last =
      std::max(0.0, std::round(avg_1 + 2.5 * (unit(kWindLast, ts) - 0.5)));
  const double hi_2 = std::max(
      last,
      std::round(avg_2 * (1.35 + 0.5 * unit(kGust2, floor_div(ts, 120))) + 1));
  const double hi_10 = std::max(
      hi_2,
      std::round(avg_10 * (1.6 + 0.6 * unit(kGust10, floor_div(ts, 600))) + 1));

  const double prevailing = 230 + 70 * wander(kDirPrevailing, ts, 1.5 * kDay);
  const double dir_2 = prevailing + 15 * wander(kDir2, ts, 240);
  const double dir_1 = dir_2 + 10 * wander(kDir1, ts, 90);
  const double dir_last = dir_1 + 40 * (unit(kDirLast, ts) - 0.5);
  const double dir_hi_2 =
      dir_2 + 30 * (unit(kDirGust2, floor_div(ts, 120)) - 0.5);
  const double dir_hi_10 =
      prevailing + 40 * (unit(kDirGust10, floor_div(ts, 600)) - 0.5);

  const double temp = round_to(to_fahrenheit(celsius), 1);
  const double temp_c = to_celsius(temp);
  const double heat_index = round_to(heat_index_fahrenheit(temp, humidity), 1);
  const double wind_chill = round_to(wind_chill_fahrenheit(temp, avg_10), 1);
  const double thw = round_to(heat_index - (temp - wind_chill), 1);
  const double thsw = round_to(thw + 0.0145 * solar_rad, 1);

  const CounterStarts starts = counter_starts(ts);
  const int rate_hi_15 = [&] {
    int highest = 0;
    for (std::int64_t s = floor_div(ts - 15 * 60, kSlot); s <= slot; ++s) {
      highest = std::max(highest, rain_rate(s));
    }
    return highest;
  }();

  const auto [current, previous] = storms(ts);

  Json record;
  record["lsid"] = 412307;
  record["data_structure_type"] = 1;
  record["txid"] = 1;
  record["temp"] = temp;
  record["hum"] = humidity;
  record["dew_point"] =
      round_to(to_fahrenheit(dew_point_celsius(temp_c, humidity)), 1);
  record["wet_bulb"] =
      round_to(to_fahrenheit(wet_bulb_celsius(temp_c, humidity)), 1);
  record["heat_index"] = heat_index;
  record["wind_chill"] = wind_chill;
  record["thw_index"] = thw;
  record["thsw_index"] = thsw;
  record["wind_speed_last"] = last;
  record["wind_dir_last"] = compass_degrees(dir_last, last);
  record["wind_speed_avg_last_1_min"] = round_to(avg_1, 2);
  record["wind_dir_scalar_avg_last_1_min"] = compass_degrees(dir_1, avg_1);
  record["wind_speed_avg_last_2_min"] = round_to(avg_2, 2);
  record["wind_dir_scalar_avg_last_2_min"] = compass_degrees(dir_2, avg_2);
  record["wind_speed_hi_last_2_min"] = hi_2;
  record["wind_dir_at_hi_speed_last_2_min"] = compass_degrees(dir_hi_2, hi_2);
  record["wind_speed_avg_last_10_min"] = round_to(avg_10, 2);
  record["wind_dir_scalar_avg_last_10_min"] =
      compass_degrees(prevailing, avg_10);
  record["wind_speed_hi_last_10_min"] = hi_10;
  record["wind_dir_at_hi_speed_last_10_min"] =
      compass_degrees(dir_hi_10, hi_10);
  record["rain_size"] = 2;
  record["rain_rate_last"] = rain_rate(slot);
  record["rain_rate_hi"] =
      std::max(rain_rate(slot), rain_rate(floor_div(ts - 60, kSlot)));
  record["rainfall_last_15_min"] = tips_between(ts - 15 * 60, ts);
  record["rain_rate_hi_last_15_min"] = rate_hi_15;
  record["rainfall_last_60_min"] = tips_between(ts - kHour, ts);
  record["rainfall_last_24_hr"] = tips_between(ts - kDay, ts);
  record["rain_storm"] = current ? Json(current->tips) : Json(nullptr);
  record["rain_storm_start_at"] =
      current ? Json(current->start) : Json(nullptr);
  record["solar_rad"] = solar_rad;
  record["uv_index"] = uv_index;
  record["rx_state"] = 0;
  record["trans_battery_flag"] = 0;
  record["rainfall_daily"] = tips_between(starts.day, ts);
  record["rainfall_monthly"] = tips_between(starts.month, ts);
  record["rainfall_year"] = tips_between(starts.year, ts);
  record["rain_storm_last"] = previous ? Json(previous->tips) : Json(nullptr);
  record["rain_storm_last_start_at"] =
      previous ? Json(previous->start) : Json(nullptr);
  record["rain_storm_last_end_at"] =
      previous ? Json(previous->end) : Json(nullptr);
  return record;
}

Json indoor_record(std::int64_t ts) {
  const double hour = solar_hour(ts);
  const double celsius = 20.6 + 1.1 * std::cos(2 * kPi * (hour - 19) / 24) +
                         0.4 * wander(kIndoorTemp, ts, 6 * kHour);
  const double temp = round_to(to_fahrenheit(celsius), 1);
  const double humidity =
      round_to(44 + 6 * wander(kIndoorHum, ts, 1.5 * kDay), 1);
  Json record;
  record["lsid"] = 412305;
  record["data_structure_type"] = 4;
  record["temp_in"] = temp;
  record["hum_in"] = humidity;
  record["dew_point_in"] =
      round_to(to_fahrenheit(dew_point_celsius(to_celsius(temp), humidity)), 1);
  record["heat_index_in"] = round_to(heat_index_fahrenheit(temp, humidity), 1);
  return record;
}

Json barometer_record(std::int64_t ts) {
  const double sea_level = round_to(inches_of_mercury(pressure_hpa(ts)), 3);
  const double three_hours_ago =
      round_to(inches_of_mercury(pressure_hpa(ts - 3 * kHour)), 3);
  Json record;
  record["lsid"] = 412304;
  record["data_structure_type"] = 3;
  record["bar_sea_level"] = sea_level;
  record["bar_trend"] = round_to(sea_level - three_hours_ago, 3);
  record["bar_absolute"] = round_to(sea_level - kAltitudeDrop, 3);
  return record;
}

}  // namespace

Json conditions_document(std::int64_t ts) {
  Json data;
  data["did"] = "001D0A71F2C4";
  data["ts"] = ts;
  data["conditions"] = Json::array(
      {outdoor_record(ts), indoor_record(ts), barometer_record(ts)});
  Json document;
  document["data"] = std::move(data);
  document["error"] = nullptr;
  return document;
}

}  // namespace gateway_sim
