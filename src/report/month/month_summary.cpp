#include "report/month/month_summary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>

#include "format/cell_text.h"
#include "format/station_time.h"

namespace ventrelle::report {

bool read_number(std::string_view cell, double& value) {
  const std::string_view text = trimmed(cell);
  if (text.empty()) return false;
  // The file's own numbers ("-12.3"): the digits as an integer divided by a
  // power of ten, exact as both are, so the quotient is the nearest double
  // to the text, as from_chars gives it.
  static constexpr double kPowers[] = {1, 10, 100, 1000, 10000};
  std::size_t i = text[0] == '-' ? 1 : 0;
  std::int64_t digits = 0;
  int decimals = -1;
  std::size_t count = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      // Beyond nine digits from_chars reads it, and the sum would overflow.
      if (++count <= 9) digits = digits * 10 + (c - '0');
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      break;
    }
  }
  if (i == text.size() && count > 0 && count <= 9 && decimals <= 4) {
    value = static_cast<double>(digits) / kPowers[decimals < 0 ? 0 : decimals];
    if (text[0] == '-') value = -value;
    return true;
  }
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() &&
         std::fabs(value) < kLargestReading;
}

std::optional<double> number_of(std::string_view cell) {
  double value = 0;
  if (!read_number(cell, value)) return std::nullopt;
  return value;
}

namespace {

void widen(Extreme& extreme, double value, std::int64_t instant, int direction,
           bool greater) {
  if (!extreme.set ||
      (greater ? value > extreme.value : value < extreme.value)) {
    extreme = {value, instant, direction, true};
  }
}

// The rose of the mean wind, from the longest mean that has a direction.
std::optional<WindRose> rose_of(const Layout& layout, std::size_t block) {
  static constexpr const char* kRoses[][2] = {
      {"wind_speed_avg_last_10_min", "wind_dir_scalar_avg_last_10_min"},
      {"wind_speed_avg_last_2_min", "wind_dir_scalar_avg_last_2_min"},
      {"wind_speed_avg_last_1_min", "wind_dir_scalar_avg_last_1_min"},
      {"wind_speed_last", "wind_dir_last"}};
  for (const auto& [speed, direction] : kRoses) {
    const auto s = layout.column_of(block, speed);
    const auto d = layout.column_of(block, direction);
    if (s && d) {
      WindRose rose;
      rose.speed_column = *s;
      rose.direction_column = *d;
      return rose;
    }
  }
  return std::nullopt;
}

// Counts an observation in the rose: calm, or in its sector and speed class.
void count_in_rose(WindRose& rose, const std::vector<std::string_view>& cells) {
  double speed;
  if (!read_number(cells[rose.speed_column], speed)) return;
  const auto sector = sector_of(cells[rose.direction_column]);
  if (speed < 1) {
    ++rose.calm;
  } else if (sector) {
    ++rose.counts[*sector][static_cast<std::size_t>(
        std::min(speed, static_cast<double>(kRoseSpeeds - 1)))];
  } else {
    return;
  }
  ++rose.total;
}

}  // namespace

bool days_complete(std::span<const bool> counted) {
  int missing = 0;
  int in_a_row = 0;
  for (const bool day : counted) {
    if (day) {
      in_a_row = 0;
      continue;
    }
    ++missing;
    if (++in_a_row > kMaxDaysMissingInARow) return false;
  }
  return missing <= kMaxDaysMissing;
}

const char* sector_name(std::size_t sector) {
  // NOMVENT's sectors are 22.5 degrees wide and centred on the names.
  return NOMVENT(static_cast<std::int32_t>(sector * 45 / 2));
}

std::optional<std::size_t> sector_of(std::string_view name) {
  static const std::array<std::string_view, kSectors> kNames = [] {
    std::array<std::string_view, kSectors> names;
    for (std::size_t sector = 0; sector < kSectors; ++sector) {
      names[sector] = sector_name(sector);
    }
    return names;
  }();
  const std::string_view text = trimmed(name);
  for (std::size_t sector = 0; sector < kSectors; ++sector) {
    if (text == kNames[sector]) return sector;
  }
  return std::nullopt;
}

void Aggregate::add(double value, std::int64_t instant, int direction) {
  widen(min, value, instant, direction, false);
  widen(max, value, instant, direction, true);
  if (!last.set || instant >= last.instant) {
    last = {value, instant, direction, true};
  }
  sum += value;
  ++count;
}

double rain_total(const Series& series) {
  double total = 0;
  for (const std::optional<double>& amount : series.counted.amounts) {
    if (amount) total += *amount;
  }
  return total;
}

RunningTotal running_total(const MonthSummary& summary, const Series& series) {
  RunningTotal total;
  total.before.assign(series.days.size() + 1, 0);
  for (std::size_t d = 0; d < series.days.size(); ++d) {
    total.before[d + 1] = total.before[d] + series.amount(d).value_or(0);
  }
  // A corrected reading lowers the day's amount: the line takes, at each
  // reading, the least of what follows, so that it never falls and ends
  // each day at its amount.
  const std::vector<CounterStep>& steps = series.counted.steps;
  std::vector<double> line(steps.size());
  double least = total.before.back();
  for (std::size_t i = steps.size(); i-- > 0;) {
    least = std::min(least, total.before[steps[i].day] + steps[i].so_far);
    line[i] = least;
  }
  total.buckets.assign(series.buckets.size(), {});
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::int64_t offset = steps[i].instant - summary.start;
    if (offset < 0 || steps[i].instant >= summary.end) continue;
    const auto value = static_cast<float>(line[i]);
    total.buckets[static_cast<std::size_t>(offset / kBucketSeconds)] = {
        value, value, value, 1};
  }
  return total;
}

double month_value(const Series& series, Statistic statistic) {
  switch (statistic) {
    case Statistic::kMin:
      return series.month.min.value;
    case Statistic::kMax:
      return series.month.max.value;
    case Statistic::kMean:
      return series.month.mean();
    case Statistic::kLast:
      return series.month.last.value;
    case Statistic::kTotal:
      return rain_total(series);
    default:
      return 0;
  }
}

MonthFigures figures_of(const MonthSummary& summary) {
  MonthFigures figures;
  figures.year = summary.year;
  figures.month = summary.month;
  figures.observations = summary.observations;
  figures.coverage =
      summary.coverage({0, static_cast<std::size_t>(summary.days) - 1});
  figures.complete = summary.complete();
  for (const MonthFigureRow& row : kMonthFigures) {
    const BlockSeries* block = summary.feeding(row.quantity);
    if (block == nullptr) continue;
    if (const Series* series = summary.readings(*block, row.quantity)) {
      figures[row.figure] = month_value(*series, row.statistic);
    }
  }
  return figures;
}

const Series* MonthSummary::readings(const BlockSeries& block,
                                     Quantity quantity) const {
  const std::optional<std::size_t>& index = block.of(quantity);
  if (!index || series[*index].month.count == 0) return nullptr;
  return &series[*index];
}

const BlockSeries* MonthSummary::first_with(std::int32_t record_type,
                                            Quantity quantity) const {
  for (const BlockSeries& block : blocks) {
    if (block.record_type == record_type && block.of(quantity)) return &block;
  }
  return nullptr;
}

const BlockSeries* MonthSummary::feeding(Quantity quantity) const {
  const std::int32_t record_type = row_of(quantity).record_type;
  for (const BlockSeries& block : blocks) {
    if (block.record_type == record_type && readings(block, quantity)) {
      return &block;
    }
  }
  return first_with(record_type, quantity);
}

bool MonthSummary::replaced(const Series& of, std::int64_t instant) const {
  const auto found = std::lower_bound(
      edits.readings.begin(), edits.readings.end(),
      ReadingEdit{{instant, of.column}},
      [](const ReadingEdit& a, const ReadingEdit& b) { return a.key < b.key; });
  return found != edits.readings.end() &&
         found->key == ReadingKey{instant, of.column} &&
         found->action == ReadingEdit::Action::kReplace &&
         readings_applied[static_cast<std::size_t>(found -
                                                   edits.readings.begin())];
}

bool MonthSummary::rain_given(std::size_t day) const {
  for (std::size_t i = 0; i < edits.day_rain.size(); ++i) {
    if (rain_applied[i] &&
        static_cast<std::size_t>(edits.day_rain[i].day - 1) == day) {
      return true;
    }
  }
  return false;
}

bool MonthSummary::complete() const {
  if (in_progress) return false;
  const BlockSeries* block = feeding(Quantity::kTemperature);
  const Series* lead =
      block == nullptr ? nullptr : readings(*block, Quantity::kTemperature);
  if (lead == nullptr) {
    return coverage({0, static_cast<std::size_t>(days) - 1}) >= kFullCoverage;
  }
  std::array<bool, 31> counted{};
  for (std::size_t d = 0; d < static_cast<std::size_t>(days); ++d) {
    counted[d] = day_counts(*lead, d);
  }
  return days_complete(
      std::span<const bool>(counted).first(static_cast<std::size_t>(days)));
}

int MonthSummary::counted_days() const {
  const BlockSeries* block = feeding(Quantity::kTemperature);
  const Series* lead =
      block == nullptr ? nullptr : readings(*block, Quantity::kTemperature);
  if (lead == nullptr) return -1;
  int counted = 0;
  for (std::size_t d = 0; d < static_cast<std::size_t>(days); ++d) {
    counted += day_counts(*lead, d);
  }
  return counted;
}

int MonthSummary::hours_with(std::span<const Series* const> of,
                             std::size_t day) const {
  // Local midnights are whole hours from the month's start, as the buckets'
  // edges are.
  constexpr std::int64_t kHour = 3600;
  constexpr std::size_t kBucketsAnHour = kHour / kBucketSeconds;
  const std::int64_t from = midnights[day] - start;
  int covered = 0;
  for (int hour = 0; hour < day_hours(day); ++hour) {
    const auto hour_start =
        static_cast<std::size_t>((from + hour * kHour) / kBucketSeconds);
    covered += std::any_of(of.begin(), of.end(), [&](const Series* one) {
      if (one == nullptr) return false;
      const std::size_t hour_end =
          std::min(hour_start + kBucketsAnHour, one->buckets.size());
      for (std::size_t b = hour_start; b < hour_end; ++b) {
        if (one->buckets[b].count > 0) return true;
      }
      return false;
    });
  }
  return covered;
}

double MonthSummary::coverage(DayRange range) const {
  std::uint64_t count = 0;
  for (std::size_t d = range.first; d <= range.last; ++d) {
    count += day_observations[d];
  }
  const double span =
      static_cast<double>(midnights[range.last + 1] - midnights[range.first]);
  const double covered =
      static_cast<double>(count) * static_cast<double>(usual_interval);
  // A lone observation has no interval: it covers next to nothing.
  return std::min(1.0, covered / span);
}

std::size_t MonthSummary::day_of(std::int64_t instant) const {
  const auto after =
      std::upper_bound(midnights.begin(), midnights.end(), instant);
  if (after == midnights.begin()) return 0;
  return std::min<std::size_t>(
      static_cast<std::size_t>(after - midnights.begin() - 1),
      static_cast<std::size_t>(days - 1));
}

SummarySink::SummarySink(YearMonth of, const MonthEdits* edits)
    : edits_(edits) {
  const auto [year, month] = of;
  summary_.year = year;
  summary_.month = month;
  summary_.days = days_in_month(year, static_cast<unsigned>(month));
  for (int day = 1; day <= summary_.days; ++day) {
    summary_.midnights.push_back(local_midnight(
        year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
  }
  summary_.midnights.push_back(
      month == 12 ? local_midnight(year + 1, 1, 1)
                  : local_midnight(year, static_cast<unsigned>(month + 1), 1));
  summary_.day_observations.resize(static_cast<std::size_t>(summary_.days));
  summary_.start = summary_.midnights.front();
  summary_.end = summary_.midnights.back();
}

std::size_t SummarySink::add_series(std::size_t column,
                                    std::optional<std::size_t> direction) {
  Series series;
  series.column = column;
  series.direction_column = direction;
  series.days.resize(static_cast<std::size_t>(summary_.days));
  series.buckets.resize(static_cast<std::size_t>(
      (summary_.end - summary_.start + kBucketSeconds - 1) / kBucketSeconds));
  summary_.series.push_back(std::move(series));
  return summary_.series.size() - 1;
}

const Reading* first_reading(const Layout& layout, std::size_t block,
                             const QuantityRow& row) {
  for (const Reading& reading : row.readings) {
    if (reading.key == nullptr) break;
    if (layout.column_of(block, reading.key)) return &reading;
  }
  return nullptr;
}

std::optional<std::size_t> SummarySink::first_series(std::size_t block,
                                                     const QuantityRow& row) {
  const Reading* reading = first_reading(summary_.layout, block, row);
  if (reading == nullptr) return std::nullopt;
  const std::size_t index =
      add_series(*summary_.layout.column_of(block, reading->key),
                 reading->direction == nullptr
                     ? std::nullopt
                     : summary_.layout.column_of(block, reading->direction));
  summary_.series[index].range = row.range;
  const auto& statistics = row.day.statistics;
  summary_.series[index].counter =
      std::find(statistics.begin(), statistics.end(), Statistic::kLast) !=
      statistics.end();
  return index;
}

void SummarySink::start(const Layout& layout) {
  summary_.layout = layout;
  if (edits_ != nullptr) {
    summary_.edits = *edits_;
    summary_.readings_applied.assign(summary_.edits.readings.size(), false);
    summary_.rain_applied.assign(summary_.edits.day_rain.size(), false);
  }
  for (std::size_t block = 0; block < layout.blocks.size(); ++block) {
    BlockSeries found;
    found.block = block;
    found.record_type = layout.blocks[block].type->type;
    bool known = false;
    for (const QuantityRow& row : kQuantities) {
      if (row.record_type != found.record_type) continue;
      known = true;
      found.series[static_cast<std::size_t>(row.quantity)] =
          first_series(block, row);
    }
    if (!known) continue;
    if (found.record_type == kIssType) found.rose = rose_of(layout, block);
    summary_.blocks.push_back(std::move(found));
  }
}

void SummarySink::note_interval(std::int64_t instant) {
  if (has_previous_ && instant > previous_) {
    const std::int64_t length = instant - previous_;
    ++interval_counts_[length];
    const Interval interval{length, previous_};
    const std::greater<Interval> later_first;
    if (longest_.size() < MonthSummary::kMaxGaps + 1) {
      longest_.push_back(interval);
      std::push_heap(longest_.begin(), longest_.end(), later_first);
    } else if (interval > longest_.front()) {
      std::pop_heap(longest_.begin(), longest_.end(), later_first);
      longest_.back() = interval;
      std::push_heap(longest_.begin(), longest_.end(), later_first);
    }
  }
  has_previous_ = true;
  previous_ = instant;
}

void SummarySink::observe(const Row& observation) {
  if (observation.local.year != summary_.year ||
      observation.local.month != summary_.month) {
    ++summary_.outside_month;
    return;
  }
  const std::int64_t instant = observation.instant;
  const std::vector<std::string_view>& cells = *observation.cells;
  const std::size_t day = static_cast<std::size_t>(observation.local.day - 1);
  const std::int64_t offset = instant - summary_.start;
  const bool in_range = offset >= 0 && instant < summary_.end;

  const std::span<const ReadingEdit> at = edits_at(instant);
  for (Series& series : summary_.series) {
    double value;
    const bool has_reading = read_number(cells[series.column], value);
    const ReadingEdit* edit =
        at.empty() ? nullptr : edit_of(at, series.column, has_reading);
    if (!has_reading) continue;
    if (edit != nullptr && edit->action == ReadingEdit::Action::kLeaveOut) {
      continue;
    }
    if (edit != nullptr && edit->action == ReadingEdit::Action::kReplace) {
      value = edit->value;
    }
    if (!series.range.holds(value)) {
      ++summary_.out_of_range;
      continue;
    }
    int direction = -1;
    if (series.direction_column) {
      if (const auto sector = sector_of(cells[*series.direction_column])) {
        direction = static_cast<int>(*sector);
      }
    }
    series.month.add(value, instant, direction);
    series.days[day].add(value, instant, direction);
    if (series.counter) series.counter_readings.push_back({instant, value});
    if (in_range) {
      Envelope& bucket =
          series.buckets[static_cast<std::size_t>(offset / kBucketSeconds)];
      const float v = static_cast<float>(value);
      if (bucket.count == 0 || v < bucket.min) bucket.min = v;
      if (bucket.count == 0 || v > bucket.max) bucket.max = v;
      bucket.sum += v;
      ++bucket.count;
    }
  }
  for (BlockSeries& block : summary_.blocks) {
    if (block.rose) count_in_rose(*block.rose, cells);
  }

  if (summary_.observations == 0 || instant < summary_.first) {
    summary_.first = instant;
  }
  if (summary_.observations == 0 || instant >= summary_.last) {
    summary_.last = instant;
    summary_.last_line.assign(observation.line);
  }
  ++summary_.observations;
  ++summary_.day_observations[day];

  note_interval(instant);
}

std::span<const ReadingEdit> SummarySink::edits_at(std::int64_t instant) const {
  const std::vector<ReadingEdit>& edits = summary_.edits.readings;
  if (edits.empty()) return {};
  const auto [from, to] =
      std::equal_range(edits.begin(), edits.end(), ReadingEdit{{instant, 0}},
                       [](const ReadingEdit& a, const ReadingEdit& b) {
                         return a.key.instant < b.key.instant;
                       });
  return {from, to};
}

const ReadingEdit* SummarySink::edit_of(std::span<const ReadingEdit> at,
                                        std::size_t column, bool has_reading) {
  for (const ReadingEdit& edit : at) {
    if (edit.key.column != column) continue;
    if (!has_reading) return nullptr;
    summary_.readings_applied[static_cast<std::size_t>(
        &edit - summary_.edits.readings.data())] = true;
    return &edit;
  }
  return nullptr;
}

void SummarySink::give_day_rain() {
  const BlockSeries* block = summary_.feeding(Quantity::kRain);
  if (block == nullptr) return;
  Series& rain = summary_.series[*block->of(Quantity::kRain)];
  const std::vector<DayRainEdit>& given = summary_.edits.day_rain;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const auto day = static_cast<std::size_t>(given[i].day - 1);
    if (summary_.day_observations[day] == 0) continue;
    rain.counted.amounts[day] = given[i].rain;
    // A gauge read once a day stands for the whole day.
    rain.hours[day] = summary_.day_hours(day);
    summary_.rain_applied[i] = true;
  }
}

MonthSummary SummarySink::finish() {
  for (Series& series : summary_.series) {
    series.counted =
        count_days(std::move(series.counter_readings), summary_.midnights);
    series.counter_readings = {};
    const Series* const of[] = {&series};
    series.hours.resize(static_cast<std::size_t>(summary_.days));
    for (std::size_t d = 0; d < series.hours.size(); ++d) {
      series.hours[d] = summary_.hours_with(of, d);
    }
  }
  give_day_rain();
  std::uint64_t total = 0;
  for (const auto& [length, count] : interval_counts_) total += count;
  std::uint64_t seen = 0;
  for (const auto& [length, count] : interval_counts_) {
    seen += count;
    if (seen * 2 >= total) {
      summary_.usual_interval = length;
      break;
    }
  }
  const std::int64_t threshold = summary_.gap_threshold();
  std::vector<Gap> gaps;
  std::size_t above = 0;
  for (const Interval& interval : longest_) {
    if (summary_.usual_interval == 0 || interval.length < threshold) continue;
    ++above;
    gaps.push_back({interval.from, interval.from + interval.length});
  }
  if (above > MonthSummary::kMaxGaps) {
    summary_.more_gaps = true;
    std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) {
      return a.to - a.from > b.to - b.from;
    });
    gaps.resize(MonthSummary::kMaxGaps);
  }
  std::sort(gaps.begin(), gaps.end(),
            [](const Gap& a, const Gap& b) { return a.from < b.from; });
  summary_.gaps = std::move(gaps);
  return std::move(summary_);
}

}  // namespace ventrelle::report
