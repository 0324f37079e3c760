#include "report/climate/climate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "format/station_time.h"

namespace ventrelle::report {

namespace {

// UTC of local midnight at the start of `day`, which may be the day after
// the month's last.
std::int64_t day_start(YearMonth key, int day) {
  return local_midnight(key.year, static_cast<unsigned>(key.month),
                        static_cast<unsigned>(day));
}

struct DayBounds {
  std::int64_t from;
  std::int64_t to;
  bool holds(std::int64_t instant) const {
    return instant >= from && instant < to;
  }
};

void keep_if(std::optional<DayReading>& reading, ReadingRange range,
             DayBounds bounds) {
  if (reading &&
      !(range.holds(reading->value) && bounds.holds(reading->instant))) {
    reading.reset();
  }
}

bool temperatures_of(const DayClimate& day) {
  return day_counts(day, DayQuantity::kTemperature) && day.tn && day.tx;
}

bool rain_of(const DayClimate& day) {
  return day_counts(day, DayQuantity::kRain) && day.rain;
}

DayQuantity ranked_quantity(RankedBy by) {
  return by == RankedBy::rain ? DayQuantity::kRain : DayQuantity::kTemperature;
}

// Compares as the pages show the values: to a tenth.
long long tenths(double value) { return std::llround(value * 10); }

void consider(std::optional<DatedValue>& best, double value, YearMonth key,
              int day, std::optional<std::int64_t> instant, int sector,
              bool greater) {
  if (!best || (greater ? value > best->value : value < best->value)) {
    best = DatedValue{value, key.year, key.month, day, instant, sector};
  }
}

void widen(DayExtremes& extremes, const MonthClimate& month) {
  const YearMonth key{month.year, month.month};
  for (const DayClimate& day : month.days) {
    if (day.tn) {
      consider(extremes.lowest_temperature, day.tn->value, key, day.day,
               day.tn->instant, -1, false);
    }
    if (day.tx) {
      consider(extremes.highest_temperature, day.tx->value, key, day.day,
               day.tx->instant, -1, true);
    }
    if (day.gust) {
      consider(extremes.strongest_gust, day.gust->speed, key, day.day,
               day.gust->instant, day.gust->sector, true);
    }
    if (day.rain) {
      consider(extremes.wettest_day, *day.rain, key, day.day, std::nullopt, -1,
               true);
    }
    if (day.pressure_min) {
      consider(extremes.lowest_pressure, day.pressure_min->value, key, day.day,
               day.pressure_min->instant, -1, false);
    }
    if (day.pressure_max) {
      consider(extremes.highest_pressure, day.pressure_max->value, key, day.day,
               day.pressure_max->instant, -1, true);
    }
  }
}

// The figures of several months, taken in order of time so that the first
// holds an extreme on a tie.
class Tally {
 public:
  void add(const MonthClimate& month) {
    const ClimateCounts counts = counts_of(month);
    counts_.frost_days += counts.frost_days;
    counts_.ice_days += counts.ice_days;
    counts_.summer_days += counts.summer_days;
    counts_.hot_days += counts.hot_days;
    counts_.tropical_nights += counts.tropical_nights;
    counts_.rain_days += counts.rain_days;
    counts_.heating_degree_days += counts.heating_degree_days;
    counts_.counted_days += counts.counted_days;
    counts_.left_out_days += counts.left_out_days;
    for (const DayClimate& day : month.days) {
      if (temperatures_of(day)) {
        tn_sum_ += day.tn->value;
        tx_sum_ += day.tx->value;
        mean_sum_ += (day.tn->value + day.tx->value) / 2;
        ++temperature_days_;
      }
      if (day.rain) {
        rain_ += *day.rain;
        any_rain_ = true;
      }
    }
    widen(extremes_, month);
  }

  ClimateFigures figures() const {
    ClimateFigures figures;
    figures.counts = counts_;
    if (temperature_days_ > 0) {
      figures.mean_tn = tn_sum_ / temperature_days_;
      figures.mean_tx = tx_sum_ / temperature_days_;
      figures.mean_temperature = mean_sum_ / temperature_days_;
    }
    if (any_rain_) figures.rain = rain_;
    figures.extremes = extremes_;
    return figures;
  }

 private:
  ClimateCounts counts_;
  double tn_sum_ = 0;
  double tx_sum_ = 0;
  double mean_sum_ = 0;
  int temperature_days_ = 0;
  double rain_ = 0;
  bool any_rain_ = false;
  DayExtremes extremes_;
};

std::vector<const MonthClimate*> by_time(std::span<const MonthClimate> months) {
  std::vector<const MonthClimate*> sorted;
  sorted.reserve(months.size());
  for (const MonthClimate& month : months) sorted.push_back(&month);
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [](const MonthClimate* a, const MonthClimate* b) {
        return YearMonth{a->year, a->month} < YearMonth{b->year, b->month};
      });
  return sorted;
}

std::optional<double> value_of(const ClimateFigures& figures, RankedBy by) {
  return by == RankedBy::rain ? figures.rain : figures.mean_temperature;
}

}  // namespace

bool valid_month(YearMonth key) {
  return key.year >= 1 && key.year <= 9999 && key.month >= 1 && key.month <= 12;
}

bool day_counts(const DayClimate& day, DayQuantity quantity) {
  return hours_count(day.hours_of(quantity), day.hours);
}

DayClimate plausible(DayClimate day, YearMonth month) {
  day.hours = std::clamp(day.hours, 23, 25);
  day.hours_covered = std::clamp(day.hours_covered, 0, day.hours);
  for (int& without : day.hours_without) {
    without = std::clamp(without, 0, day.hours_covered);
  }
  if (!valid_month(month) || day.day < 1 ||
      day.day > days_in_month(month.year, month.month)) {
    DayClimate bare;
    bare.day = day.day;
    bare.hours_covered = day.hours_covered;
    bare.hours = day.hours;
    bare.hours_without = day.hours_without;
    return bare;
  }
  const DayBounds bounds{day_start(month, day.day),
                         day_start(month, day.day + 1)};
  keep_if(day.tn, kTemperatureRange, bounds);
  keep_if(day.tx, kTemperatureRange, bounds);
  if (day.tn && day.tx && day.tn->value > day.tx->value) {
    day.tn.reset();
    day.tx.reset();
  }
  if (day.mean_temperature && !kTemperatureRange.holds(*day.mean_temperature)) {
    day.mean_temperature.reset();
  }
  if (day.rain && !kRainRange.holds(*day.rain)) day.rain.reset();
  if (day.solar_max && !kSolarRange.holds(*day.solar_max)) {
    day.solar_max.reset();
  }
  if (day.gust) {
    if (!kGustRange.holds(day.gust->speed) ||
        !bounds.holds(day.gust->instant)) {
      day.gust.reset();
    } else if (day.gust->sector < -1 || day.gust->sector >= 16) {
      day.gust->sector = -1;
    }
  }
  keep_if(day.pressure_min, kPressureRange, bounds);
  keep_if(day.pressure_max, kPressureRange, bounds);
  if (day.pressure_min && day.pressure_max &&
      day.pressure_min->value > day.pressure_max->value) {
    day.pressure_min.reset();
    day.pressure_max.reset();
  }
  return day;
}

ClimateCounts counts_of(const MonthClimate& month) {
  ClimateCounts counts;
  int last_day = 0;
  for (const DayClimate& day : month.days) {
    last_day = std::max(last_day, day.day);
    counts.counted_days += day_counts(day, DayQuantity::kTemperature);
    if (temperatures_of(day)) {
      const double tn = day.tn->value;
      const double tx = day.tx->value;
      counts.frost_days += tn <= 0;
      counts.ice_days += tx <= 0;
      counts.summer_days += tx >= 25;
      counts.hot_days += tx >= 30;
      counts.tropical_nights += tn >= 20;
      counts.heating_degree_days += std::max(0.0, 18 - (tn + tx) / 2);
    }
    if (rain_of(day)) counts.rain_days += rain_day(*day.rain);
  }
  counts.left_out_days = std::max(0, last_day - counts.counted_days);
  return counts;
}

ClimateFigures figures_of(const MonthClimate& month) {
  Tally tally;
  tally.add(month);
  return tally.figures();
}

ClimateFigures year_figures(std::span<const MonthClimate> months, int year) {
  Tally tally;
  for (const MonthClimate* month : by_time(months)) {
    if (month->year == year) tally.add(*month);
  }
  return tally.figures();
}

bool month_complete(const MonthClimate& month,
                    std::optional<YearMonth> in_progress,
                    DayQuantity quantity) {
  const YearMonth key{month.year, month.month};
  if (!valid_month(key) || (in_progress && *in_progress == key)) return false;
  const int length = days_in_month(month.year, month.month);
  std::array<bool, 31> counted{};
  for (const DayClimate& day : month.days) {
    if (day.day >= 1 && day.day <= length && day_counts(day, quantity)) {
      counted[static_cast<std::size_t>(day.day - 1)] = true;
    }
  }
  return days_complete(
      std::span<const bool>(counted).first(static_cast<std::size_t>(length)));
}

ClimateRecords records_of(std::span<const MonthClimate> months,
                          std::optional<YearMonth> in_progress,
                          std::optional<int> calendar_month) {
  ClimateRecords records;
  for (const MonthClimate* month : by_time(months)) {
    if (calendar_month && month->month != *calendar_month) continue;
    widen(records.days, *month);
    const ClimateFigures figures = figures_of(*month);
    const YearMonth key{month->year, month->month};
    if (figures.rain &&
        month_complete(*month, in_progress, DayQuantity::kRain)) {
      consider(records.wettest_month, *figures.rain, key, 0, std::nullopt, -1,
               true);
      consider(records.driest_month, *figures.rain, key, 0, std::nullopt, -1,
               false);
    }
    if (figures.mean_temperature &&
        month_complete(*month, in_progress, DayQuantity::kTemperature)) {
      consider(records.warmest_month, *figures.mean_temperature, key, 0,
               std::nullopt, -1, true);
      consider(records.coldest_month, *figures.mean_temperature, key, 0,
               std::nullopt, -1, false);
    }
  }
  return records;
}

std::optional<MonthRank> rank_of(YearMonth subject,
                                 std::span<const MonthClimate> months,
                                 RankedBy by,
                                 std::optional<YearMonth> in_progress) {
  std::optional<long long> own;
  std::vector<long long> values;
  for (const MonthClimate& month : months) {
    if (month.month != subject.month ||
        !month_complete(month, in_progress, ranked_quantity(by))) {
      continue;
    }
    const std::optional<double> value = value_of(figures_of(month), by);
    if (!value) continue;
    values.push_back(tenths(*value));
    if (month.year == subject.year) own = values.back();
  }
  if (!own) return std::nullopt;
  MonthRank rank;
  rank.count = static_cast<int>(values.size());
  rank.from_top = 1;
  rank.from_bottom = 1;
  for (const long long value : values) {
    rank.from_top += value > *own;
    rank.from_bottom += value < *own;
    rank.tied += value == *own;
  }
  --rank.tied;  // itself
  return rank;
}

ClimateAnomaly anomaly_of(YearMonth subject,
                          std::span<const MonthClimate> months,
                          std::optional<YearMonth> in_progress) {
  ClimateAnomaly anomaly;
  const MonthClimate* own = nullptr;
  double temperature_sum = 0;
  double rain_sum = 0;
  for (const MonthClimate& month : months) {
    if (month.month != subject.month || month.year > subject.year) continue;
    if (month.year == subject.year) {
      own = &month;
      continue;
    }
    const ClimateFigures figures = figures_of(month);
    if (figures.mean_temperature &&
        month_complete(month, in_progress, DayQuantity::kTemperature)) {
      temperature_sum += *figures.mean_temperature;
      ++anomaly.temperature_years;
    }
    if (figures.rain &&
        month_complete(month, in_progress, DayQuantity::kRain)) {
      rain_sum += *figures.rain;
      ++anomaly.rain_years;
    }
  }
  if (own == nullptr) return {};
  const ClimateFigures figures = figures_of(*own);
  if (figures.mean_temperature && anomaly.temperature_years > 0 &&
      month_complete(*own, in_progress, DayQuantity::kTemperature)) {
    anomaly.temperature_difference =
        *figures.mean_temperature - temperature_sum / anomaly.temperature_years;
  } else {
    anomaly.temperature_years = 0;
  }
  if (figures.rain && anomaly.rain_years > 0 && rain_sum > 0 &&
      month_complete(*own, in_progress, DayQuantity::kRain)) {
    anomaly.rain_ratio = *figures.rain / (rain_sum / anomaly.rain_years);
  } else {
    anomaly.rain_years = 0;
  }
  return anomaly;
}

}  // namespace ventrelle::report
