#include "report/climate/climate_of.h"

#include <array>

namespace ventrelle::report {

namespace {

// The quantity of the summary each kept quantity is read from.
constexpr Quantity kDayQuantities[kDayQuantityCount] = {
    Quantity::kTemperature, Quantity::kRain, Quantity::kGust,
    Quantity::kPressure, Quantity::kSolar};

const Series* series_of(const MonthSummary& summary, Quantity quantity) {
  const BlockSeries* block = summary.feeding(quantity);
  return block == nullptr ? nullptr : summary.readings(*block, quantity);
}

const Aggregate* day_of(const Series* series, std::size_t day) {
  if (series == nullptr || series->days[day].count == 0) return nullptr;
  return &series->days[day];
}

DayReading reading_of(const Extreme& extreme) {
  return {extreme.value, extreme.instant};
}

}  // namespace

MonthClimate climate_of(const MonthSummary& summary,
                        const files::FileStamp& source) {
  MonthClimate climate;
  climate.year = summary.year;
  climate.month = summary.month;
  climate.source = source;
  climate.flags = summary.flags;
  climate.flag_count = summary.flag_count;
  climate.left_out = summary.left_out;
  const YearMonth key{summary.year, summary.month};

  std::array<const Series*, kDayQuantityCount> series{};
  for (std::size_t q = 0; q < kDayQuantityCount; ++q) {
    series[q] = series_of(summary, kDayQuantities[q]);
  }
  const auto of = [&](DayQuantity quantity) {
    return series[static_cast<std::size_t>(quantity)];
  };
  for (std::size_t d = 0; d + 1 < summary.midnights.size(); ++d) {
    DayClimate day;
    day.day = static_cast<int>(d + 1);
    day.hours = summary.day_hours(d);
    day.hours_covered = summary.hours_with(series, d);
    const Series* rain = of(DayQuantity::kRain);
    // A day without an observation may still hold rain: a restart of the
    // counter read a few minutes before its midnight is the next day's.
    if (day.hours_covered == 0 && (rain == nullptr || !rain->amount(d))) {
      continue;
    }
    for (std::size_t q = 0; q < kDayQuantityCount; ++q) {
      day.hours_without[q] =
          day.hours_covered - (series[q] == nullptr ? 0 : series[q]->hours[d]);
    }
    if (const Aggregate* t = day_of(of(DayQuantity::kTemperature), d)) {
      day.tn = reading_of(t->min);
      day.tx = reading_of(t->max);
      day.mean_temperature = t->mean();
    }
    if (rain != nullptr) day.rain = rain->amount(d);
    if (const Aggregate* g = day_of(of(DayQuantity::kGust), d)) {
      day.gust = DayGust{g->max.value, g->max.instant, g->max.direction};
    }
    if (const Aggregate* s = day_of(of(DayQuantity::kSolar), d)) {
      day.solar_max = s->max.value;
    }
    if (const Aggregate* p = day_of(of(DayQuantity::kPressure), d)) {
      day.pressure_min = reading_of(p->min);
      day.pressure_max = reading_of(p->max);
    }
    // Not counted by their hours: only the records read them.
    const auto highest = [&](Quantity quantity) -> std::optional<double> {
      const Aggregate* a = day_of(series_of(summary, quantity), d);
      if (a == nullptr) return std::nullopt;
      return a->max.value;
    };
    day.wind_max = highest(Quantity::kWindMean);
    day.uv_max = highest(Quantity::kUv);
    day.rain_rate_max = highest(Quantity::kRainRate);
    climate.days.push_back(plausible(day, key));
  }

  // The rose of the anemometer's suite: the one that feeds the mean wind,
  // else the first whose wind was read.
  const BlockSeries* wind = summary.feeding(Quantity::kWindMean);
  const auto has_rose = [](const BlockSeries* block) {
    return block != nullptr && block->rose && block->rose->total > 0;
  };
  for (const BlockSeries& block : summary.blocks) {
    if (has_rose(wind)) break;
    wind = &block;
  }
  if (has_rose(wind)) climate.rose = RoseCounts(*wind->rose);
  return climate;
}

}  // namespace ventrelle::report
