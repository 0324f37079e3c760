#include "report/climate/climate_of.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

namespace ventrelle::report {

namespace {

constexpr std::int64_t kHour = 3600;
static_assert(std::size(ClimateRose{}.counts) == kSectors &&
              std::size(ClimateRose{}.counts[0]) ==
                  kClimateRoseLimits.size() + 1);

// The fixed class of a whole speed in km/h.
std::size_t climate_rose_class(std::size_t speed) {
  std::size_t c = 0;
  while (c < kClimateRoseLimits.size() &&
         speed >= static_cast<std::size_t>(kClimateRoseLimits[c])) {
    ++c;
  }
  return c;
}

// The first block of `record_type` with readings of `lead`, else the first
// of that type with a column for it.
const BlockSeries* block_of(const MonthSummary& summary,
                            std::int32_t record_type, Quantity lead) {
  for (const BlockSeries& block : summary.blocks) {
    if (block.record_type == record_type && summary.readings(block, lead)) {
      return &block;
    }
  }
  return summary.first_with(record_type, lead);
}

const Series* series_of(const MonthSummary& summary, const BlockSeries* block,
                        Quantity quantity) {
  return block == nullptr ? nullptr : summary.readings(*block, quantity);
}

const Aggregate* day_of(const Series* series, std::size_t day) {
  if (series == nullptr || series->days[day].count == 0) return nullptr;
  return &series->days[day];
}

DayReading reading_of(const Extreme& extreme) {
  return {extreme.value, extreme.instant};
}

// Whether any of `series` has a reading in the ten-minute buckets from
// `from`.
bool observed(std::span<const Series* const> series, std::size_t from,
              std::size_t count) {
  for (const Series* one : series) {
    const std::size_t end = std::min(from + count, one->buckets.size());
    for (std::size_t b = from; b < end; ++b) {
      if (one->buckets[b].count > 0) return true;
    }
  }
  return false;
}

}  // namespace

MonthClimate climate_of(const MonthSummary& summary,
                        const files::FileStamp& source) {
  MonthClimate climate;
  climate.year = summary.year;
  climate.month = summary.month;
  climate.source = source;
  const YearMonth key{summary.year, summary.month};

  const BlockSeries* outdoor =
      block_of(summary, kIssType, Quantity::kTemperature);
  const BlockSeries* baro = block_of(summary, kBaroType, Quantity::kPressure);
  const Series* temperature =
      series_of(summary, outdoor, Quantity::kTemperature);
  const Series* rain = series_of(summary, outdoor, Quantity::kRain);
  const Series* gust = series_of(summary, outdoor, Quantity::kGust);
  const Series* solar = series_of(summary, outdoor, Quantity::kSolar);
  const Series* pressure = series_of(summary, baro, Quantity::kPressure);

  // The hours a day counts by are those of its Tn, Tx and rain: a barometer
  // that answers while the outdoor suite is silent covers none of them.
  std::vector<const Series*> covering;
  for (const Series* series : {temperature, rain}) {
    if (series != nullptr) covering.push_back(series);
  }
  if (covering.empty()) {
    for (const Series& series : summary.series) covering.push_back(&series);
  }
  constexpr std::size_t kBucketsAnHour = kHour / kBucketSeconds;
  for (std::size_t d = 0; d + 1 < summary.midnights.size(); ++d) {
    DayClimate day;
    day.day = static_cast<int>(d + 1);
    // Local midnights are whole hours from the month's start, as the
    // buckets' edges are.
    const std::int64_t from = summary.midnights[d] - summary.start;
    day.hours = static_cast<int>(
        (summary.midnights[d + 1] - summary.midnights[d]) / kHour);
    for (int hour = 0; hour < day.hours; ++hour) {
      const auto first =
          static_cast<std::size_t>((from + hour * kHour) / kBucketSeconds);
      day.hours_covered += observed(covering, first, kBucketsAnHour);
    }
    if (const Aggregate* t = day_of(temperature, d)) {
      day.tn = reading_of(t->min);
      day.tx = reading_of(t->max);
      day.mean_temperature = t->mean();
    }
    if (rain != nullptr) day.rain = rain->amount(d);
    if (const Aggregate* g = day_of(gust, d)) {
      day.gust = DayGust{g->max.value, g->max.instant, g->max.direction};
    }
    if (const Aggregate* s = day_of(solar, d)) day.solar_max = s->max.value;
    if (const Aggregate* p = day_of(pressure, d)) {
      day.pressure_min = reading_of(p->min);
      day.pressure_max = reading_of(p->max);
    }
    if (day.hours_covered == 0) continue;
    climate.days.push_back(plausible(day, key));
  }

  if (outdoor != nullptr && outdoor->rose && outdoor->rose->total > 0) {
    ClimateRose& rose = climate.rose.emplace();
    for (std::size_t sector = 0; sector < kSectors; ++sector) {
      for (std::size_t speed = 0; speed < kRoseSpeeds; ++speed) {
        rose.counts[sector][climate_rose_class(speed)] +=
            outdoor->rose->counts[sector][speed];
      }
    }
    rose.calm = outdoor->rose->calm;
    rose.total = outdoor->rose->total;
  }
  return climate;
}

}  // namespace ventrelle::report
