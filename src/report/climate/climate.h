// The climate of the months: each day's Tn, Tx, rain, gust and pressure, the
// French climatological counts and degree days drawn from them, a
// year's totals, the records over every month, where a month ranks among the
// same month of other years and how it compares with the earlier ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/station_time.h"
#include "format/year_month.h"
#include "platform/files.h"
#include "report/month/month_summary.h"
#include "report/text/text.h"

namespace ventrelle::report {

// A month the calendar and the files can hold: years 1 to 9999.
bool valid_month(YearMonth key);

// A reading and its time, seconds since 1970-01-01 00:00 UTC.
struct DayReading {
  double value = 0;
  std::int64_t instant = 0;
  friend bool operator==(const DayReading&, const DayReading&) = default;
};

struct DayGust {
  double speed = 0;  // km/h
  std::int64_t instant = 0;
  int sector = -1;  // 0 for north, clockwise, 16 of them; -1 when unknown
  friend bool operator==(const DayGust&, const DayGust&) = default;
};

// What a kept day is counted by, each by the hours holding a reading of it:
// a sensor may be silent while the others of its suite answer.
enum class DayQuantity : std::size_t {
  kTemperature,  // Tn, Tx, the mean, the temperature counts and DJU
  kRain,         // the day's rain and the rain days
  kGust,
  kPressure,
  kSolar,
};
inline constexpr std::size_t kDayQuantityCount = 5;

// One local day (French legal time, as on the month pages).
struct DayClimate {
  int day = 0;                       // of the month, from 1
  std::optional<DayReading> tn, tx;  // lowest and highest temperature, °C
  std::optional<double> mean_temperature;  // of the day's readings, °C
  std::optional<double> rain;              // mm, the day counter's amount
  std::optional<DayGust> gust;
  std::optional<double> solar_max;
  // The day's highest mean wind (km/h), UV index and rain rate (mm/h).
  std::optional<double> wind_max, uv_max, rain_rate_max;
  std::optional<DayReading> pressure_min, pressure_max;  // sea level, hPa
  // Hours of the day (from its local midnight, an hour each) holding a
  // reading of any of its quantities, and the day's length: 23 or 25 when
  // the clocks change.
  int hours_covered = 0;
  int hours = 24;
  // Of the hours covered, those without a reading of each quantity.
  std::array<int, kDayQuantityCount> hours_without{};

  int hours_of(DayQuantity quantity) const {
    return hours_covered - hours_without[static_cast<std::size_t>(quantity)];
  }
  friend bool operator==(const DayClimate&, const DayClimate&) = default;
};

// Whether the day's readings of `quantity` are enough for it to be counted
// (`hours_count`).
bool day_counts(const DayClimate& day, DayQuantity quantity);

// The day of `month` without its readings out of range or out of the day
// (an instant before its local midnight or from the next), without Tn and Tx
// when Tn is above Tx, nor the pressures when the lowest is above the highest,
// with its length brought within 23 to 25 hours, its hours covered within
// 0 to its length and each quantity's hours without within 0 to those: what
// a kept day read back must already be.
DayClimate plausible(DayClimate day, YearMonth month);

// A month's wind rose of its anemometer's suite, in the classes every page
// draws, so that the months of a year add up.
using ClimateRose = RoseCounts;

struct MonthClimate {
  int year = 0;
  int month = 0;
  // The days with at least one observation, by day.
  std::vector<DayClimate> days;
  std::optional<ClimateRose> rose;
  // The monthly file the days were drawn from, to tell when it has changed.
  files::FileStamp source;
  // Of the user's corrections it was read with (edits_digest), 0 for none.
  std::uint64_t edits = 0;
  // What the quality checks flagged, as MonthSummary has it.
  std::vector<QualityFlag> flags{};
  std::uint64_t flag_count = 0;
  std::uint64_t left_out = 0;
  friend bool operator==(const MonthClimate&, const MonthClimate&) = default;
};

// The usual French counts: the temperature ones over the days that count for
// the temperature, the rain and gust days over every day with a rain or a
// gust (what a day short of readings gave is a floor); each a row of
// kCountRules, which decides it and names it on every page.
struct ClimateCounts {
  int frost_days = 0;
  int hard_frost_days = 0;
  int severe_frost_days = 0;
  int ice_days = 0;
  int summer_days = 0;
  int hot_days = 0;
  int very_hot_days = 0;
  int tropical_nights = 0;
  int rain_days = 0;
  int rain_5mm_days = 0;
  int rain_10mm_days = 0;
  int strong_gust_days = 0;
  int storm_gust_days = 0;
  // Degree days, base 18 °C, each a row of kDegreeDayRules: exact, in
  // twentieths.
  Tenths heating_degree_days{0, 2};
  Tenths cooling_degree_days{0, 2};
  int counted_days = 0;  // that count for the temperature
  int gust_days = 0;     // with a gust: without any, its counts are unknown
  // Days whose temperature has too few readings or none, up to the last day
  // that has any: the days not yet come of a month in progress are not left
  // out.
  int left_out_days = 0;
  friend bool operator==(const ClimateCounts&, const ClimateCounts&) = default;
};

// The figure of a day that a count is decided on.
enum class CountedFigure { kTn, kTx, kRain, kGust };

// A count: the days whose figure is at most (or at least) the threshold,
// which is inclusive.
struct CountRule {
  int ClimateCounts::*count;
  CountedFigure figure;
  bool at_most;
  std::int64_t threshold;  // in tenths of °C, of mm or of km/h
  const char* heading;     // short, for a table's column
  const char* label;       // "jours de gel"
};

inline constexpr CountRule kCountRules[] = {
    {&ClimateCounts::frost_days, CountedFigure::kTn, true, 0, "Gel",
     "jours de gel"},
    {&ClimateCounts::hard_frost_days, CountedFigure::kTn, true, -50,
     "Forte gelée", "jours de forte gelée"},
    {&ClimateCounts::severe_frost_days, CountedFigure::kTn, true, -100,
     "Très forte gelée", "jours de très forte gelée"},
    {&ClimateCounts::ice_days, CountedFigure::kTx, true, 0, "Sans dégel",
     "jours sans dégel"},
    {&ClimateCounts::summer_days, CountedFigure::kTx, false, 250, "Été",
     "jours d'été"},
    {&ClimateCounts::hot_days, CountedFigure::kTx, false, 300, "Forte chaleur",
     "jours de forte chaleur"},
    {&ClimateCounts::very_hot_days, CountedFigure::kTx, false, 350,
     "Très forte chaleur", "jours de très forte chaleur"},
    {&ClimateCounts::tropical_nights, CountedFigure::kTn, false, 200,
     "Nuits trop.", "nuits tropicales"},
    {&ClimateCounts::rain_days, CountedFigure::kRain, false, 10,
     "Jours de pluie", "jours de pluie"},
    {&ClimateCounts::rain_5mm_days, CountedFigure::kRain, false, 50,
     "RR\u00A0≥\u00A05", "jours de pluie"},
    {&ClimateCounts::rain_10mm_days, CountedFigure::kRain, false, 100,
     "RR\u00A0≥\u00A010", "jours de pluie"},
    {&ClimateCounts::strong_gust_days, CountedFigure::kGust, false, 580,
     "Vent fort", "jours de vent fort"},
    {&ClimateCounts::storm_gust_days, CountedFigure::kGust, false, 1000,
     "Tempête", "jours de tempête"},
};

// A day's degree days from its Tn + Tx in tenths, in twentieths: how far its
// (Tn + Tx) / 2 is below the base (heating) or above it (cooling).
struct DegreeDayRule {
  Tenths ClimateCounts::*total;
  bool below_base;
  const char* heading;     // "DJU chauff."
  const char* label;       // "DJU de chauffage"
  const char* definition;  // "max(0, 18 − (Tn + Tx) / 2)"
};

inline constexpr std::int64_t kDegreeDayBase = 180;  // tenths of °C

inline constexpr DegreeDayRule kDegreeDayRules[] = {
    {&ClimateCounts::heating_degree_days, true, "DJU chauff.",
     "DJU de chauffage", "max(0, 18 − (Tn + Tx) / 2)"},
    {&ClimateCounts::cooling_degree_days, false, "DJU clim.",
     "DJU de climatisation", "max(0, (Tn + Tx) / 2 − 18)"},
};

constexpr std::int64_t degree_twentieths(const DegreeDayRule& rule,
                                         std::int64_t tn_plus_tx) {
  const std::int64_t above = tn_plus_tx - 2 * kDegreeDayBase;
  const std::int64_t far = rule.below_base ? -above : above;
  return far > 0 ? far : 0;
}

// Whether a day whose figure is `tenths` is one of the rule's.
constexpr bool counted_by(const CountRule& rule, std::int64_t tenths) {
  return rule.at_most ? tenths <= rule.threshold : tenths >= rule.threshold;
}

ClimateCounts counts_of(const MonthClimate& month);

// The row of kCountRules of `count`.
const CountRule& rule_of(int ClimateCounts::*count);

// Whether a day's rain makes it a jour de pluie, by its row of kCountRules,
// for every page that counts them.
bool rain_day(double rain);

// Another day or month with a record's value as shown.
struct TiedDate {
  int year = 0;
  int month = 0;
  int day = 0;
  friend bool operator==(const TiedDate&, const TiedDate&) = default;
};

// A value and its date; `day` is 0 for a month's value, and `instant` is set
// for a reading.
struct DatedValue {
  Tenths value;
  int year = 0;
  int month = 0;
  int day = 0;
  std::optional<std::int64_t> instant;
  int sector = -1;  // of a gust
  // The later days or months whose value rounds to the same tenth, in order
  // of time.
  std::vector<TiedDate> tied;
  friend bool operator==(const DatedValue&, const DatedValue&) = default;
};

// Over every day with the reading, counted or not: a reading seen is a
// reading that happened. Values are compared to the tenth they are shown
// with; the first one holds the place on a tie, the others are `tied`.
struct DayExtremes {
  std::optional<DatedValue> lowest_temperature, highest_temperature,
      strongest_gust, wettest_day, lowest_pressure, highest_pressure;
};

// A month's figures, or a year's from its months.
struct ClimateFigures {
  ClimateCounts counts;
  // Means over the days that count with Tn and Tx; the mean temperature is
  // that of (Tn + Tx) / 2, as French climatological tables give it.
  std::optional<Tenths> mean_tn, mean_tx, mean_temperature;
  // The sum of every day's rain, those that do not count included.
  std::optional<Tenths> rain;
  DayExtremes extremes;
};

ClimateFigures figures_of(const MonthClimate& month);

// A part of a month by its days, inclusive, from 1.
struct Decade {
  int first = 0;
  int last = 0;
};

// The decades French climatological tables divide a month into: days 1 to
// 10, 11 to 20 and 21 to its last.
std::array<Decade, 3> decades_of(YearMonth month);

// The figures of the month's days of `days` alone.
ClimateFigures figures_of(const MonthClimate& month, Decade days);
// The year's: counts and rain summed over its months, means over all its
// counted days, extremes over all its days. Months of other years are passed
// over.
ClimateFigures year_figures(std::span<const MonthClimate> months, int year);

// Whether a month's figures of `quantity` stand for the whole month, so that
// it can rank among others or serve as a past to compare with: not the month
// in progress, and its days counting for `quantity` `days_complete`.
bool month_complete(const MonthClimate& month,
                    std::optional<YearMonth> in_progress, DayQuantity quantity);

// Each record the records page names. A day's readings make the day
// records; the months', the month records; the days in a row, the runs
// (across months, ended by a day missing or not counted); the whole years,
// the year records.
enum class RecordKind : std::size_t {
  kHighestTemperature,
  kLowestTemperature,
  kWarmestNight,  // the highest Tn
  kColdestDay,    // the lowest Tx
  kLargestRange,  // Tx - Tn
  kStrongestGust,
  kStrongestWind,  // the highest mean wind
  kWettestDay,
  kHighestRainRate,
  kHighestSolar,
  kHighestUv,
  kHighestPressure,
  kLowestPressure,
  kWettestMonth,
  kDriestMonth,
  kWarmestMonth,
  kColdestMonth,
  kMostFrostDays,
  kMostSummerDays,
  // Those that follow span more than a calendar month (`across_months`).
  kLongestDryRun,
  kLongestRainRun,
  kLongestFrostRun,
  kWarmestYear,
  kColdestYear,
  kWettestYear,
  kDriestYear,
};
inline constexpr std::size_t kRecordKindCount =
    static_cast<std::size_t>(RecordKind::kDriestYear) + 1;

// The kinds that span more than a calendar month, left out of its records.
bool across_months(RecordKind kind);

// A record's places, best first, at most this many.
inline constexpr std::size_t kRecordPlaces = 3;

// A place of a record: a value as shown, held by the first day, month or
// year that had it, the later ones `tied`; `until` is a run's last day;
// `recent` when it or one of its ties was set in the twelve months before
// the latest day observed. A year's value has `month` 0.
struct RecordPlace {
  DatedValue value;
  std::optional<TiedDate> until;
  bool recent = false;
  friend bool operator==(const RecordPlace&, const RecordPlace&) = default;
};

struct ClimateRecords {
  std::array<std::vector<RecordPlace>, kRecordKindCount> places;
  const std::vector<RecordPlace>& of(RecordKind kind) const {
    return places[static_cast<std::size_t>(kind)];
  }
};

// The records over `months` (any order), or over those of one calendar month
// (1 to 12) when `calendar_month` is given. Day records are over every day
// with the reading, counted or not, except those a short day would bias (the
// highest Tn, the lowest Tx and the range, over the days whose temperature
// counts); month records of rain and temperature over the complete months;
// a year is whole when its twelve months are complete. A highest rain, rain
// rate, solar radiation or UV index of 0, a count or a run of 0 is no
// record; a month or year without rain is the driest there can be.
ClimateRecords records_of(std::span<const MonthClimate> months,
                          std::optional<YearMonth> in_progress,
                          std::optional<int> calendar_month = std::nullopt);

// The first and the last day observed of `months`, none without a day.
std::optional<TiedDate> first_day_of(std::span<const MonthClimate> months);
std::optional<TiedDate> last_day_of(std::span<const MonthClimate> months);

enum class RankedBy { rain, mean_temperature };

// Where a month stands among the complete months of the same calendar month:
// from the top ("3e le plus pluvieux") and from the bottom ("le plus sec").
// Values that round to the same tenth, as the pages show them, tie and share
// a rank.
struct MonthRank {
  int from_top = 0;     // 1 + the months above it
  int from_bottom = 0;  // 1 + the months below it
  int count = 0;        // the months ranked, itself among them
  int tied = 0;         // the other months with its value
  friend bool operator==(const MonthRank&, const MonthRank&) = default;
};

// None when `subject` is not among `months`, not complete, or has no value.
std::optional<MonthRank> rank_of(YearMonth subject,
                                 std::span<const MonthClimate> months,
                                 RankedBy by,
                                 std::optional<YearMonth> in_progress);

// A complete month against the complete months of the same calendar month in
// earlier years: its mean temperature minus the mean of theirs, rounded once
// from the exact figures to the tenth it is shown with; its rain over their
// mean rain (1.4 for 140 %; none when theirs is 0).
struct ClimateAnomaly {
  std::optional<Tenths> temperature_difference;
  int temperature_years = 0;
  std::optional<double> rain_ratio;
  int rain_years = 0;
};

// Nothing set when the month is not complete or there is no earlier year.
ClimateAnomaly anomaly_of(YearMonth subject,
                          std::span<const MonthClimate> months,
                          std::optional<YearMonth> in_progress);

}  // namespace ventrelle::report
