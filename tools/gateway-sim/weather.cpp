/*
 * Builds the JSON document of current conditions for one moment, keeping nothing between calls.
 * Rain is worked out first because it feeds cloud, air and wind; the sky comes next, since air,
 * sunlight and wind read it. The comfort indices start from the temperature and humidity as
 * already rounded for the record, so that they agree with the values printed beside them. The
 * models work in Celsius and hectopascals, while the records carry Fahrenheit, miles per hour and
 * inches of mercury.
 */
#include "weather.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "calendar.h"
#include "noise.h"
#include "pressure.h"
#include "rain.h"

namespace gateway_sim {

namespace {

using Json = nlohmann::ordered_json;

constexpr double kPi = 3.14159265358979323846;

// A notional station in central France.
constexpr double kLatitude = 46.2;
// Degrees east. At 15 degrees to the hour, solar time here runs 4.8 / 15 = 0.32 hours, about 19
// minutes, ahead of UTC.
constexpr double kLongitude = 4.8;
constexpr double kAltitudeDrop = 0.521;  // inHg between sea level and 145 m
constexpr double kYear = 365.2422;       // days

// Dividing the rounded whole number keeps 66.9 written as 66.9.
double round_to(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // Halves go away from zero: at one decimal 0.25 becomes 0.3 and -0.25 becomes -0.3.
  return std::round(value * scale) / scale;
}

double radians(double degrees) { return degrees * kPi / 180; }

double to_fahrenheit(double celsius) { return celsius * 9 / 5 + 32; }
double to_celsius(double fahrenheit) { return (fahrenheit - 32) * 5 / 9; }

// Counts mean years from 1970, not calendar years, which is close enough for the seasonal curves.
// 1 January 2026 is day 20,454; less 56 mean years that leaves 0.44 rather than 0.
double day_of_year(std::int64_t ts) {
  return std::fmod(static_cast<double>(ts) / kDay, kYear);
}

// Hours of local solar time, 0 to 24.
double solar_hour(std::int64_t ts) {
  const double days = static_cast<double>(ts) / kDay;
  // The added 24 keeps the sum positive for times before 1970, where the inner remainder is
  // negative. At 23:50 UTC the sum passes midnight and the result is about 0.15.
  return std::fmod(std::fmod(days, 1.0) * 24 + kLongitude / 15 + 24, 24.0);
}

// Sine of the sun's elevation at `ts`.
double sun_height(std::int64_t ts) {
  // Lowest, at -23.44 degrees, ten days before the year begins, around the winter solstice.
  const double declination =
      radians(-23.44) * std::cos(2 * kPi * (day_of_year(ts) + 10) / kYear);
  // Zero at solar noon and 15 degrees for each hour away from it, so 45 degrees at 15:00.
  const double hour_angle = radians((solar_hour(ts) - 12) * 15);
  return std::sin(radians(kLatitude)) * std::sin(declination) +
         std::cos(radians(kLatitude)) * std::cos(declination) *
             std::cos(hour_angle);
}

// The Magnus formula solved for temperature. Humidity must be above 0 for the logarithm; at 100
// the logarithm is 0 and the result is the temperature itself. 20 °C at 50 % gives about 9.3 °C.
double dew_point_celsius(double celsius, double humidity) {
  const double gamma =
      std::log(humidity / 100) + 17.62 * celsius / (243.12 + celsius);
  return 243.12 * gamma / (17.62 - gamma);
}

// An empirical fit for degrees Celsius and percent: 20 °C at 50 % gives about 13.7 °C.
double wet_bulb_celsius(double t, double rh) {
  return t * std::atan(0.151977 * std::sqrt(rh + 8.313659)) +
         std::atan(t + rh) - std::atan(rh - 1.676331) +
         0.00391838 * std::pow(rh, 1.5) * std::atan(0.023101 * rh) - 4.686035;
}

double heat_index_fahrenheit(double t, double rh) {
  // Cool air feels as warm as it is.
  if (t < 58) return t;
  const double simple = 0.5 * (t + 61 + (t - 68) * 1.2 + rh * 0.094);
  // The simple estimate serves until its mean with t reaches 80. 70 °F at 50 % gives 69.05 and
  // stops here; 90 °F at 70 % has a mean of about 91 and goes on to the regression.
  if ((simple + t) / 2 < 80) return simple;
  return -42.379 + 2.04901523 * t + 10.14333127 * rh - 0.22475541 * t * rh -
         0.00683783 * t * t - 0.05481717 * rh * rh + 0.00122874 * t * t * rh +
         0.00085282 * t * rh * rh - 0.00000199 * t * t * rh * rh;
}

double wind_chill_fahrenheit(double t, double mph) {
  // The formula holds only for cold air in moving wind; elsewhere the air feels as warm as it is.
  // 30 °F at 10 mph comes to about 21 °F.
  if (t > 50 || mph < 3) return t;
  const double v = std::pow(mph, 0.16);
  return 35.74 + 0.6215 * t - 35.75 * v + 0.4275 * t * v;
}

// Degrees 1 to 360 (north is 360), or 0 when calm.
int compass_degrees(double degrees, double speed) {
  if (speed <= 0) return 0;
  // The double fmod brings negative angles into range, so -10 becomes 350. An angle of 0.3 rounds
  // to 0 and is reported as 360, since 0 is kept for calm.
  const int whole = static_cast<int>(
      std::lround(std::fmod(std::fmod(degrees, 360) + 360, 360)));
  return whole == 0 ? 360 : whole;
}

// 1013.25 hPa comes to about 29.92.
double inches_of_mercury(double hpa) { return hpa / 33.8639; }

// What the sky does at `ts`: the sun's height, the cloud cover (0 to 1), the
// day's warmth cycle (1 at 15:00 solar time, -1 at 03:00) and the season (1
// in mid-July, -1 in mid-January).
struct Sky {
  double sun;
  double cloud;
  double warmth;
  double summer;
};

Sky sky_at(std::int64_t ts, const RainReadings& rain) {
  Sky sky;
  // The floor at 0 makes night dark and also keeps std::pow in sunlight from a negative base,
  // which would give NaN with its fractional exponents.
  sky.sun = std::max(0.0, sun_height(ts));
  // Dry weather runs from -0.1 to 1 before the clamp. Rain can push the sum past 1: a middling
  // 0.45 with rain and full wetness makes 1.25, cut to 1.
  sky.cloud = std::clamp(0.45 + 0.55 * wander(kCloud, ts, 5 * kHour) +
                             (rain.raining ? 0.5 : 0) + 0.3 * rain.wetness,
                         0.0, 1.0);
  sky.warmth = std::cos(2 * kPi * (solar_hour(ts) - 15) / 24);
  // Lowest at day 18 and highest half a year later, near day 200.6.
  sky.summer = -std::cos(2 * kPi * (day_of_year(ts) - 18) / kYear);
  return sky;
}

// Outdoor temperature as the sensor reports it (°F, one decimal) and
// relative humidity (%, one decimal): the days swing wider in summer and
// under a clear sky, humidity falls as the air warms, rain cools and
// moistens.
struct Air {
  double temp;
  double humidity;
};

Air outdoor_air(std::int64_t ts, const Sky& sky, const RainReadings& rain) {
  // Degrees Celsius either side of the day's mean: 2.2 * 0.65 = 1.43 under full cloud in
  // midwinter, 5.2 * 1.35 = 7.02 under a clear midsummer sky.
  const double swing = (2.2 + 3 * (1 - sky.cloud)) * (1 + 0.35 * sky.summer);
  const double celsius = 12 + 9 * sky.summer + swing * sky.warmth +
                         3 * wander(kTempWeather, ts, 2 * kDay) +
                         0.4 * wander(kTempShort, ts, 20 * 60) -
                         2 * rain.wetness;
  // Using the same swing ties humidity to temperature: a clear midsummer afternoon loses 3.5 *
  // 7.02, about 25 points. The lower clamp also keeps the dew point's logarithm defined.
  const double humidity = std::clamp(
      round_to(74 - 6 * sky.summer - 3.5 * swing * sky.warmth +
                   9 * wander(kHumidity, ts, kDay) + 22 * rain.wetness,
               1),
      15.0, 99.0);
  return {round_to(to_fahrenheit(celsius), 1), humidity};
}

struct Sunlight {
  int solar_rad;  // W/m²
  double uv_index;
};

// Cloud counts squared, so half cover takes under 19 % of the light and full cover 75 %. A clear
// sky with the sun at 0.9 gives 957 W/m² and a UV index of 7.3.
Sunlight sunlight(const Sky& sky) {
  const int solar_rad = static_cast<int>(std::lround(
      1080 * std::pow(sky.sun, 1.15) * (1 - 0.75 * sky.cloud * sky.cloud)));
  // The higher the sun, the more of its light is ultraviolet.
  return {solar_rad, round_to(0.0083 * solar_rad * std::pow(sky.sun, 0.8), 1)};
}

// Speeds in miles per hour, directions in degrees; the sensor reports the
// last speed and the gusts in whole miles per hour.
struct Wind {
  double last, avg_1, avg_2, avg_10, hi_2, hi_10;
  double dir_last, dir_1, dir_2, dir_10, dir_hi_2, dir_hi_10;
};

// Calm nights, breezier sunny afternoons, wind with the showers; gusts
// above the mean and veering around a slowly turning prevailing wind.
Wind wind_at(std::int64_t ts, const Sky& sky, const RainReadings& rain) {
  Wind wind;
  // On a dry night this lies between 1 and 6 mph.
  const double breeze =
      std::max(0.0, 3.5 + 4 * sky.sun + 2.5 * wander(kWindDay, ts, kDay) +
                        3 * rain.wetness);
  // Each shorter mean strays from the longer one before it and over a shorter period, so the three
  // differ but stay close.
  wind.avg_10 = std::max(0.0, breeze + 1.2 * wander(kWind10, ts, 1800));
  wind.avg_2 = std::max(0.0, wind.avg_10 + 1.0 * wander(kWind2, ts, 240));
  wind.avg_1 = std::max(0.0, wind.avg_2 + 0.7 * wander(kWind1, ts, 90));
  wind.last = std::max(
      0.0, std::round(wind.avg_1 + 2.5 * (noise(kWindLast, ts) - 0.5)));
  // The noise index changes once per 120 seconds, so the gust factor holds within that window. A
  // mean of 5 with noise 0.5 gives 5 * 1.6 + 1 = 9. The maximum keeps the gust from falling below
  // the last speed.
  wind.hi_2 = std::max(
      wind.last,
      std::round(wind.avg_2 * (1.35 + 0.5 * noise(kGust2, floor_div(ts, 120))) +
                 1));
  // A gust of the last two minutes also belongs to the last ten, hence the maximum with hi_2.
  wind.hi_10 = std::max(
      wind.hi_2,
      std::round(
          wind.avg_10 * (1.6 + 0.6 * noise(kGust10, floor_div(ts, 600))) + 1));

  // Swings between 160 and 300 degrees. With the offsets below, dir_last stays within 115 to 345,
  // so no direction crosses north.
  wind.dir_10 = 230 + 70 * wander(kDirPrevailing, ts, 1.5 * kDay);
  wind.dir_2 = wind.dir_10 + 15 * wander(kDir2, ts, 240);
  wind.dir_1 = wind.dir_2 + 10 * wander(kDir1, ts, 90);
  wind.dir_last = wind.dir_1 + 40 * (noise(kDirLast, ts) - 0.5);
  wind.dir_hi_2 =
      wind.dir_2 + 30 * (noise(kDirGust2, floor_div(ts, 120)) - 0.5);
  wind.dir_hi_10 =
      wind.dir_10 + 40 * (noise(kDirGust10, floor_div(ts, 600)) - 0.5);
  return wind;
}

// The calls depend on each other in this order: rain, then sky, then the rest.
Json outdoor_record(std::int64_t ts) {
  const RainReadings rain = rain_readings(ts);
  const Sky sky = sky_at(ts, rain);
  const Air air = outdoor_air(ts, sky, rain);
  const Sunlight light = sunlight(sky);
  const Wind wind = wind_at(ts, sky, rain);

  const double temp_c = to_celsius(air.temp);
  const double heat_index =
      round_to(heat_index_fahrenheit(air.temp, air.humidity), 1);
  const double wind_chill =
      round_to(wind_chill_fahrenheit(air.temp, wind.avg_10), 1);
  // Takes the cooling by wind off the heat index: 40 °F with a wind chill of 34 and a heat index
  // of 40 gives 34.
  const double thw = round_to(heat_index - (air.temp - wind_chill), 1);
  // field is a pointer to a member of Storm. Without a storm the value is null, which a reader can
  // tell from a count of 0.
  const auto storm_member = [](const std::optional<Storm>& storm, auto field) {
    return storm ? Json((*storm).*field) : Json(nullptr);
  };

  // ordered_json keeps the order of insertion, so the order of these assignments is the order of
  // the keys in the answer.
  Json record;
  record["lsid"] = 412307;
  record["data_structure_type"] = 1;
  record["txid"] = 1;
  record["temp"] = air.temp;
  record["hum"] = air.humidity;
  record["dew_point"] =
      round_to(to_fahrenheit(dew_point_celsius(temp_c, air.humidity)), 1);
  record["wet_bulb"] =
      round_to(to_fahrenheit(wet_bulb_celsius(temp_c, air.humidity)), 1);
  record["heat_index"] = heat_index;
  record["wind_chill"] = wind_chill;
  record["thw_index"] = thw;
  // Sunshine adds to the felt warmth: 800 W/m² makes 11.6 °F.
  record["thsw_index"] = round_to(thw + 0.0145 * light.solar_rad, 1);
  record["wind_speed_last"] = wind.last;
  // Each direction goes with its own speed, so one entry can read 0 for calm while another still
  // has a bearing.
  record["wind_dir_last"] = compass_degrees(wind.dir_last, wind.last);
  record["wind_speed_avg_last_1_min"] = round_to(wind.avg_1, 2);
  record["wind_dir_scalar_avg_last_1_min"] =
      compass_degrees(wind.dir_1, wind.avg_1);
  record["wind_speed_avg_last_2_min"] = round_to(wind.avg_2, 2);
  record["wind_dir_scalar_avg_last_2_min"] =
      compass_degrees(wind.dir_2, wind.avg_2);
  record["wind_speed_hi_last_2_min"] = wind.hi_2;
  record["wind_dir_at_hi_speed_last_2_min"] =
      compass_degrees(wind.dir_hi_2, wind.hi_2);
  record["wind_speed_avg_last_10_min"] = round_to(wind.avg_10, 2);
  record["wind_dir_scalar_avg_last_10_min"] =
      compass_degrees(wind.dir_10, wind.avg_10);
  record["wind_speed_hi_last_10_min"] = wind.hi_10;
  record["wind_dir_at_hi_speed_last_10_min"] =
      compass_degrees(wind.dir_hi_10, wind.hi_10);
  record["rain_size"] = 2;
  record["rain_rate_last"] = rain.rate_last;
  record["rain_rate_hi"] = rain.rate_hi;
  record["rainfall_last_15_min"] = rain.last_15_min;
  record["rain_rate_hi_last_15_min"] = rain.rate_hi_last_15_min;
  record["rainfall_last_60_min"] = rain.last_60_min;
  record["rainfall_last_24_hr"] = rain.last_24_hr;
  record["rain_storm"] = storm_member(rain.storm, &Storm::tips);
  record["rain_storm_start_at"] = storm_member(rain.storm, &Storm::start);
  record["solar_rad"] = light.solar_rad;
  record["uv_index"] = light.uv_index;
  record["rx_state"] = 0;
  record["trans_battery_flag"] = 0;
  record["rainfall_daily"] = rain.daily;
  record["rainfall_monthly"] = rain.monthly;
  record["rainfall_year"] = rain.year;
  record["rain_storm_last"] = storm_member(rain.last_storm, &Storm::tips);
  record["rain_storm_last_start_at"] =
      storm_member(rain.last_storm, &Storm::start);
  record["rain_storm_last_end_at"] = storm_member(rain.last_storm, &Storm::end);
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

// Both pressures are rounded before they are subtracted, so the trend is the difference of two
// values as reported: 30.012 after 29.985 gives 0.027. The last rounding removes the
// floating-point residue of the subtraction.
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

// The three records share one ts, so they describe the same moment.
Json conditions_document(std::int64_t ts) {
  Json data;
  data["did"] = "001D0A71F2C4";
  data["ts"] = ts;
  data["conditions"] = Json::array(
      {outdoor_record(ts), indoor_record(ts), barometer_record(ts)});
  Json document;
  document["data"] = std::move(data);
  // Written as an explicit null, so the key is present in the document.
  document["error"] = nullptr;
  return document;
}

}  // namespace gateway_sim
