/*
 * Reads a month's observations row by row into a MonthSummary, then answers questions about it.
 * SummarySink lays out one series per block and quantity in start, passes each cell in observe
 * through the user's edits, the consistency and range checks and then the series' own stage, and
 * derives the month's figures in finish. The calls must come in that order, finish once, because
 * it moves the summary out. Readings enter the statistics through keep; a jump or the start of a
 * run of equal values waits in the series' SeriesChecks until later readings decide it. The
 * MonthSummary methods and the free functions at the top work on the finished result.
 */
#include "report/month/month_summary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "format/cell_text.h"
#include "format/station_time.h"

namespace ventrelle::report {

namespace {

// Being constexpr, the dereference is checked by the compiler: a table of checks without this row
// would not build, so check_counter and judge_counter need no null test for it.
constexpr const CheckRow& kCounterJumpRow =
    *check_row(Check::kCounterJump, Quantity::kRain);

}  // namespace

namespace {

// Inlined into the reading of every cell: the month's hottest path.
inline bool read_cell(std::string_view cell, double& value) {
  const std::string_view text = trimmed(cell);
  // An empty cell is no reading, and the test also lets text[0] be read below.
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
    // "-12.3" starts at the "1" and gives digits 123, count 3 and decimals 1, so 123 / 10 negated.
    // Digits past the ninth are still counted, which is what sends a long number to from_chars.
    if (c >= '0' && c <= '9') {
      // Beyond nine digits from_chars reads it, and the sum would overflow.
      if (++count <= 9) digits = digits * 10 + (c - '0');
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      // Another character, or a second point, stops the scan with i short of the end, so the short
      // way below is refused and from_chars judges the text.
      break;
    }
  }
  // The count must be above zero, or "-" and "." would read as 0. At most four decimals keeps the
  // index inside kPowers.
  if (i == text.size() && count > 0 && count <= 9 && decimals <= 4) {
    value = static_cast<double>(digits) / kPowers[decimals < 0 ? 0 : decimals];
    if (text[0] == '-') value = -value;
    return true;
  }
  // The whole text must be consumed, so "12a" is refused although from_chars reads 12 from it. It
  // also accepts "inf" and "nan", and the last comparison refuses both, being false for each.
  // After a refusal value may have been written all the same: callers use it only when the result
  // is true.
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() &&
         std::fabs(value) < kLargestReading;
}

}  // namespace

// The same reading for callers outside the hot loop, which calls the inlined read_cell directly.
bool read_number(std::string_view cell, double& value) {
  return read_cell(cell, value);
}

std::optional<double> number_of(std::string_view cell) {
  double value = 0;
  if (!read_number(cell, value)) return std::nullopt;
  return value;
}

namespace {

// The comparison is strict, so of equal values the one added first keeps its instant and
// direction. An extreme not yet set takes whatever comes.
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
  // Speed and direction must both be columns of this block and come from the same pair, so a speed
  // is never put with a direction taken over other minutes. A block with no whole pair has no
  // rose.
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

// Counts a reading in the rose: calm, or in its sector and speed class.
void count_in_rose(WindRose& rose, double speed, int sector) {
  // A calm needs no direction, so it is counted even with sector -1. A wind above calm without a
  // sector is not counted at all, which keeps total equal to the calms plus the counts of the
  // sectors.
  if (speed < kCalmBelow) {
    ++rose.calm;
  } else if (sector >= 0) {
    ++rose.counts[static_cast<std::size_t>(sector)][wind_class(speed)];
  } else {
    return;
  }
  ++rose.total;
}

// A label cut to kMaxFlagLabel bytes, never within a character.
std::string label_cut(const std::string& label) {
  if (label.size() <= kMaxFlagLabel) return label;
  std::size_t end = kMaxFlagLabel;
  // label[end] is the first byte dropped. While it is a UTF-8 continuation byte (10xxxxxx) the cut
  // falls inside a character, so it moves back to that character's first byte and the character is
  // dropped whole: a two-byte one astride the limit leaves kMaxFlagLabel - 1 bytes.
  while (end > 0 && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80) {
    --end;
  }
  return label.substr(0, end);
}

}  // namespace

// Two limits hold together: the days missing over the whole span, and the longest run of them. A
// counted day resets the run but not the total, so scattered gaps still add up. An empty span is
// complete.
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

// The integer division falls at most half a degree short of the centre, well inside the sector:
// sector 1 gives 22 for 22.5 and sector 15 gives 337 for 337.5.
const char* sector_name(std::size_t sector) {
  // NOMVENT's sectors are 22.5 degrees wide and centred on the names.
  return NOMVENT(static_cast<std::int32_t>(sector * 45 / 2));
}

namespace {

// A name of three bytes at most packed in one integer, so that finding a
// sector, done for every wind reading, is one comparison a sector.
constexpr std::uint32_t name_key(std::string_view name) {
  // The length goes in first and each byte shifts it up, so names of different lengths never share
  // a key. With three bytes the length ends in the top byte and the 32 bits are full; a fourth
  // byte would push it out.
  std::uint32_t key = static_cast<std::uint32_t>(name.size());
  for (const char c : name) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}

}  // namespace

std::optional<std::size_t> sector_of(std::string_view name) {
  // Built on the first call and then reused, since the names come from sector_name at run time.
  static const std::array<std::uint32_t, kSectors> kKeys = [] {
    std::array<std::uint32_t, kSectors> keys;
    for (std::size_t sector = 0; sector < kSectors; ++sector) {
      keys[sector] = name_key(sector_name(sector));
    }
    return keys;
  }();
  const std::string_view text = trimmed(name);
  // Longer names must be refused before name_key, whose keys are unique only up to three bytes.
  // Anything that is not exactly a sector's name, case included, gives no sector.
  if (text.empty() || text.size() > 3) return std::nullopt;
  const std::uint32_t key = name_key(text);
  for (std::size_t sector = 0; sector < kSectors; ++sector) {
    if (key == kKeys[sector]) return sector;
  }
  return std::nullopt;
}

RoseCounts& RoseCounts::operator+=(const RoseCounts& other) {
  for (std::size_t k = 0; k < kSectors; ++k) {
    for (std::size_t c = 0; c < kRoseClasses; ++c) {
      counts[k][c] += other.counts[k][c];
    }
  }
  calm += other.calm;
  total += other.total;
  return *this;
}

// The last reading is the latest by instant, not by order of arrival, so a clock set back does not
// replace it with an earlier one. At the same instant the one added later wins.
void Aggregate::add(double value, std::int64_t instant, int direction) {
  widen(min, value, instant, direction, false);
  widen(max, value, instant, direction, true);
  if (!last.set || instant >= last.instant) {
    last = {value, instant, direction, true};
  }
  sum += value;
  ++count;
}

void Aggregate::merge(const Aggregate& other) {
  // An aggregate without readings has extremes and a last that were never set; merging them would
  // bring their default values in as readings.
  if (other.count == 0) return;
  widen(min, other.min.value, other.min.instant, other.min.direction, false);
  widen(max, other.max.value, other.max.instant, other.max.direction, true);
  if (!last.set || other.last.instant >= last.instant) last = other.last;
  sum += other.sum;
  count += other.count;
}

// Adds the days' amounts, not the readings: the readings of a counter are already running sums.
// Days without an amount add nothing, and a month without one totals 0.
double rain_total(const Series& series) {
  double total = 0;
  for (const std::optional<double>& amount : series.counted.amounts) {
    if (amount) total += *amount;
  }
  return total;
}

// before[d] is the total up to the start of day d, with one more entry for the month's end:
// amounts of 2, none and 3 give 0, 2, 2, 5.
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
  // Goes backwards, carrying the least value seen so far. Steps of 1.0, 1.4 and 1.2 on the first
  // day, ending at 1.2, become 1.0, 1.2 and 1.2: the 1.4 that was later corrected is never drawn.
  for (std::size_t i = steps.size(); i-- > 0;) {
    least = std::min(least, total.before[steps[i].day] + steps[i].so_far);
    line[i] = least;
  }
  total.buckets.assign(series.buckets.size(), {});
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::int64_t offset = steps[i].instant - summary.start;
    // The offset becomes an unsigned index below, so an instant outside the month would write
    // beyond the buckets.
    if (offset < 0 || steps[i].instant >= summary.end) continue;
    const auto value = static_cast<float>(line[i]);
    // Steps go by time, so the last one in a bucket overwrites the others and the bucket shows the
    // total reached by its end. Buckets without a step keep a default envelope.
    total.buckets[static_cast<std::size_t>(offset / kBucketSeconds)] = {
        value, value, value, 1};
  }
  return total;
}

// A total is taken from the days' amounts, the other statistics from the month's aggregate, so
// finish must have filled both. A statistic not listed gives 0.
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

// The figures come from the block feeding each quantity. One with no block, or with no reading in
// the month, is left as MonthFigures starts it rather than set to a zero that would pass for a
// value.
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

// A column that exists but gave no reading kept counts as absent, so callers may use the extremes
// of what they get. It relies on the month's aggregate, which finish fills: asked earlier, it
// finds nothing.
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

// The first block of the right type with readings wins, so a second sensor takes over when the
// first was silent all month. If none has readings the first with the column is returned: a result
// does not promise readings, and callers that need them ask readings again.
const BlockSeries* MonthSummary::feeding(Quantity quantity) const {
  const std::int32_t record_type = row_of(quantity).record_type;
  for (const BlockSeries& block : blocks) {
    if (block.record_type == record_type && readings(block, quantity)) {
      return &block;
    }
  }
  return first_with(record_type, quantity);
}

// A binary search, so edits.readings must be sorted by key. The position found also indexes
// readings_applied, which runs parallel to it: a replacement whose cell was empty in the file does
// not count as made.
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

// The edits number days from 1 and this parameter from 0. An amount given for a day without
// observations was not applied and so is not reported here.
bool MonthSummary::rain_given(std::size_t day) const {
  for (std::size_t i = 0; i < edits.day_rain.size(); ++i) {
    if (rain_applied[i] &&
        static_cast<std::size_t>(edits.day_rain[i].day - 1) == day) {
      return true;
    }
  }
  return false;
}

const Series* MonthSummary::temperature() const {
  const BlockSeries* block = feeding(Quantity::kTemperature);
  return block == nullptr ? nullptr : readings(*block, Quantity::kTemperature);
}

// The temperature speaks for the month: its days must count, within the limits of days_complete.
// Without any temperature the share of time covered by observations decides instead.
bool MonthSummary::complete() const {
  if (in_progress) return false;
  const Series* lead = temperature();
  if (lead == nullptr) {
    return coverage({0, static_cast<std::size_t>(days) - 1}) >= kFullCoverage;
  }
  // A plain array sized for the longest month, because a span needs bools laid side by side, which
  // std::vector<bool> does not give. Only the month's own days are passed on, or a 30-day month
  // would show a missing 31st.
  std::array<bool, 31> counted{};
  for (std::size_t d = 0; d < static_cast<std::size_t>(days); ++d) {
    counted[d] = day_counts(*lead, d);
  }
  return days_complete(
      std::span<const bool>(counted).first(static_cast<std::size_t>(days)));
}

// -1 says there is no temperature to judge by, unlike 0, which says that no day of it counts.
int MonthSummary::counted_days() const {
  const Series* lead = temperature();
  if (lead == nullptr) return -1;
  int counted = 0;
  for (std::size_t d = 0; d < static_cast<std::size_t>(days); ++d) {
    counted += day_counts(*lead, d);
  }
  return counted;
}

// Counts the hours of the day in which at least one of the series has a reading, so two series
// covering different halves of a day add up, and an hour both cover counts once. Null entries are
// allowed and cover nothing.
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
      // Bounded by the series' own buckets, so an hour reaching past their end reads nothing
      // beyond them.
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

// The observations, each taken to stand for the usual interval, over the real length of the days.
// With one every 300 s, 144 in a day of 86400 s cover 43200 s, or 0.5. Both ends of the range are
// included; midnights has one entry more than the days, so last + 1 exists for the last day too.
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
  // upper_bound puts a midnight in the day it begins. An instant before the month is given its
  // first day and one after it the last, so the result can always index the days.
  const auto after =
      std::upper_bound(midnights.begin(), midnights.end(), instant);
  if (after == midnights.begin()) return 0;
  return std::min<std::size_t>(
      static_cast<std::size_t>(after - midnights.begin() - 1),
      static_cast<std::size_t>(days - 1));
}

// Only the pointer to the edits is kept here and they are copied in start, so they may be filled
// in between, as by a sink started before this one. They must live until then.
SummarySink::SummarySink(YearMonth of, const MonthEdits* edits)
    : edits_(edits) {
  const auto [year, month] = of;
  summary_.year = year;
  summary_.month = month;
  summary_.days = days_in_month(year, static_cast<unsigned>(month));
  // Each midnight is asked for rather than reached by adding 24 hours, since a local day may be an
  // hour shorter or longer. With the next month's first there are days + 1 of them, and each day
  // runs from one to the next.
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

// Returns an index, not a reference: the next series added may move the whole vector.
std::size_t SummarySink::add_series(std::size_t column,
                                    std::optional<std::size_t> direction) {
  Series series;
  series.column = column;
  series.direction_column = direction;
  series.days.resize(static_cast<std::size_t>(summary_.days));
  // Rounded up, so that a last bucket cut short by the month's end still exists and each instant
  // before the end has one.
  series.buckets.resize(static_cast<std::size_t>(
      (summary_.end - summary_.start + kBucketSeconds - 1) / kBucketSeconds));
  summary_.series.push_back(std::move(series));
  return summary_.series.size() - 1;
}

const Reading* first_reading(const Layout& layout, std::size_t block,
                             const QuantityRow& row) {
  // The readings stand in order of preference and a null key ends the list early. The first that
  // the block has a column for is used, so a quantity is read from one column a block.
  for (const Reading& reading : row.readings) {
    if (reading.key == nullptr) break;
    if (layout.column_of(block, reading.key)) return &reading;
  }
  return nullptr;
}

// Each call that finds a column adds a series of its own, even if another quantity reads the same
// column. The series has no direction when the table names none or the block lacks that column.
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
  // A quantity whose days are told by their last value is a running counter: that sends it to
  // check_counter and makes keep collect its readings for count_days.
  summary_.series[index].counter =
      std::find(statistics.begin(), statistics.end(), Statistic::kLast) !=
      statistics.end();
  return index;
}

void SummarySink::start(const Layout& layout) {
  summary_.layout = layout;
  if (edits_ != nullptr) {
    summary_.edits = *edits_;
    // Parallel to the edits by index, all false until a reading or day takes one, so that those
    // never applied can be reported.
    summary_.readings_applied.assign(summary_.edits.readings.size(), false);
    summary_.rain_applied.assign(summary_.edits.day_rain.size(), false);
  }
  for (std::size_t block = 0; block < layout.blocks.size(); ++block) {
    BlockSeries found;
    found.block = block;
    found.record_type = layout.blocks[block].type->type;
    // Blocks of a type no quantity is read from are left out, so an index into summary_.blocks is
    // not one into layout.blocks: BlockSeries::block holds the latter.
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
  set_up_checks();
}

// The lists sized here run parallel to the series or to the blocks, so this comes after all of
// them are added. It settles once what each series needs, to leave little to decide for each cell.
void SummarySink::set_up_checks() {
  checks_.assign(summary_.series.size(), {});
  values_.assign(summary_.series.size(), std::nullopt);
  stages_.assign(summary_.series.size(), Stage::kKeep);
  judged_.assign(summary_.series.size(), nullptr);
  roses_.assign(summary_.series.size(), -1);
  stuck_series_.clear();
  rose_checked_.assign(summary_.blocks.size(), false);
  const Layout& layout = summary_.layout;
  for (std::size_t b = 0; b < summary_.blocks.size(); ++b) {
    const BlockSeries& block = summary_.blocks[b];
    const auto column = [&](const char* key) {
      return layout.column_of(block.block, key);
    };
    for (const QuantityRow& row : kQuantities) {
      const std::optional<std::size_t>& index = block.of(row.quantity);
      if (!index) continue;
      SeriesChecks& checks = checks_[*index];
      const std::size_t own = summary_.series[*index].column;
      checks.spike = check_row(Check::kSpike, row.quantity);
      checks.stuck = check_row(Check::kStuck, row.quantity);
      if (checks.stuck) {
        // Humidity is the witness for temperature, and temperature for the other quantities.
        // Without one the series stays out of stuck_series_, moved is never set, and a long run is
        // let through instead of flagged.
        checks.partner = block.of(row.quantity == Quantity::kTemperature
                                      ? Quantity::kHumidity
                                      : Quantity::kTemperature);
        if (checks.partner) stuck_series_.push_back(*index);
      }
      switch (row.quantity) {
        case Quantity::kHumidity:
        case Quantity::kIndoorHumidity:
          checks.consistency = check_row(Check::kHumidity, row.quantity);
          break;
        case Quantity::kDewPoint:
          // The temperature must be an earlier series, as observe fills values_ in the order of
          // the series and a later one would still hold the previous observation's reading. An
          // empty optional also compares less, so a block without temperature gets here with
          // against empty and is dropped by the test on against below.
          if (block.of(Quantity::kTemperature) < index) {
            checks.consistency = check_row(Check::kDewPoint, row.quantity);
            checks.against = block.of(Quantity::kTemperature);
          }
          break;
        case Quantity::kGust: {
          // A gust is the highest of the same minutes the mean is of: of
          // other minutes it may well be below it.
          const std::optional<std::size_t>& mean =
              block.of(Quantity::kWindMean);
          if (!mean) break;
          const std::size_t mean_column = summary_.series[*mean].column;
          const bool same_minutes =
              (own == column("wind_speed_hi_last_10_min") &&
               mean_column == column("wind_speed_avg_last_10_min")) ||
              (own == column("wind_speed_hi_last_2_min") &&
               mean_column == column("wind_speed_avg_last_2_min"));
          // The mean must have been read before the gust within an observation, for the same
          // reason as the temperature before the dew point.
          if (same_minutes && mean < index) {
            checks.consistency = check_row(Check::kGustBelowMean, row.quantity);
            checks.against = mean;
          }
          break;
        }
        case Quantity::kRain:
          checks.consistency = check_row(Check::kNegativeRain, row.quantity);
          for (const char* key :
               {"rain_rate_last", "rain_rate_hi", "rain_rate_hi_last_15_min"}) {
            // All the rate columns the block has are kept, since judge_counter takes the highest
            // of them.
            if (const auto rate = column(key)) checks.rates.push_back(*rate);
          }
          break;
        default:
          break;
      }
      // Counted once, though the gust may be read from the same column.
      if (block.rose && block.rose->speed_column == own && !rose_checked_[b]) {
        // From here on the rose is fed by keep for this series, so speeds left out by the checks
        // stay out of the rose too. A rose no series claims is fed straight from the cells in
        // observe.
        roses_[*index] = static_cast<std::int32_t>(b);
        rose_checked_[b] = true;
      }
      // A comparison needs the other series' reading.
      if (checks.consistency &&
          (checks.consistency->check == Check::kNegativeRain ||
           checks.consistency->check == Check::kHumidity || checks.against)) {
        judged_[*index] = checks.consistency;
      }
      // Only the entry stage is chosen: check_spike hands its readings on to check_stuck, which
      // ends in keep. A counter goes only through its own check.
      stages_[*index] = summary_.series[*index].counter ? Stage::kCounter
                        : checks.spike                  ? Stage::kSpike
                        : checks.stuck                  ? Stage::kStuck
                                                        : Stage::kKeep;
    }
  }
}

QualityFlag SummarySink::flag_of(Check check, std::size_t index,
                                 const Held& reading) {
  QualityFlag flag;
  flag.check = check;
  flag.instant = reading.instant;
  flag.until = reading.instant;
  flag.column = summary_.series[index].column;
  flag.value = reading.value;
  // A series belongs to one block and one quantity, so at most one entry matches. The block itself
  // is not recorded: finish finds it again by quantity and column to set the label.
  for (const BlockSeries& block : summary_.blocks) {
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
      if (block.series[q] == index) flag.quantity = static_cast<Quantity>(q);
    }
  }
  return flag;
}

// Flags beyond kMaxFlags are not listed, but they and the readings they leave out are still
// counted, so the totals stay exact.
void SummarySink::flag(QualityFlag flag) {
  ++summary_.flag_count;
  summary_.left_out += flag.left_out;
  if (summary_.flags.size() < MonthSummary::kMaxFlags) {
    summary_.flags.push_back(std::move(flag));
  }
}

// Called only when judged_ has a row for the series. The comparisons are one-sided: a dew point
// may be any amount below the temperature, and a gust any amount above the mean. Without the other
// reading there is nothing to contradict.
inline bool SummarySink::consistent(std::size_t index, double value) const {
  const CheckRow& row = *judged_[index];
  switch (row.check) {
    case Check::kNegativeRain:
      return value >= 0;
    case Check::kHumidity:
      return value >= 0 && value <= row.limit;
    case Check::kDewPoint:
    case Check::kGustBelowMean: {
      const std::optional<double>& other = values_[*checks_[index].against];
      if (!other) return true;
      return (row.check == Check::kDewPoint ? value - *other
                                            : *other - value) <= row.limit;
    }
    default:
      return true;
  }
}

void SummarySink::flag_inconsistent(std::size_t index, std::int64_t instant,
                                    double value) {
  const SeriesChecks& checks = checks_[index];
  Held reading;
  reading.instant = instant;
  reading.value = value;
  QualityFlag flagged = flag_of(checks.consistency->check, index, reading);
  if (checks.against) {
    // When there is a series to compare with, its reading is present here: consistent accepts the
    // value otherwise.
    const std::optional<double>& other = values_[*checks.against];
    flagged.previous = other;
    flagged.figure = checks.consistency->check == Check::kDewPoint
                         ? value - *other
                         : *other - value;
  }
  flag(std::move(flagged));
}

// Decides a reading that jumped, now that the next is known. From 10.0 to 18.0 and back to 10.2,
// up is 8.0 and back -7.8: opposite signs, so the 18.0 is a spike if the return is quick and large
// enough. Were the next 18.1, the change would be real and the 18.0 kept. Both pending and kept
// must be set.
void SummarySink::settle_spike(std::size_t index, const Held& reading) {
  SeriesChecks& checks = checks_[index];
  const CheckRow& row = *checks.spike;
  const Held pending = *checks.pending;
  checks.pending.reset();
  const SeriesChecks::Passed before = *checks.kept;
  const std::int64_t in = pending.instant - before.instant;
  const std::int64_t out = reading.instant - pending.instant;
  const double up = pending.value - before.value;
  const double back = reading.value - pending.value;
  // Two readings at the same instant, or a clock set back, give no duration to judge by, and the
  // pending reading is then kept. After a spike, kept stays at the reading before it, so the next
  // is compared with that and not with the spike.
  if (out > 0 && out <= row.seconds &&
      std::fabs(back) > spike_limit(row, out) && (up > 0) != (back > 0)) {
    QualityFlag flagged = flag_of(Check::kSpike, index, pending);
    flagged.previous = before.value;
    flagged.next = reading.value;
    flagged.figure = up;
    flagged.seconds = in;
    flag(std::move(flagged));
  } else {
    checks.kept = {pending.instant, pending.value};
    check_stuck(index, pending);
  }
}

inline void SummarySink::check_spike(std::size_t index, const Held& reading) {
  SeriesChecks& checks = checks_[index];
  // The waiting reading goes first, so that readings reach check_stuck in the order they were read
  // and kept is up to date for the comparison below.
  if (checks.pending) settle_spike(index, reading);
  // Only a reading that jumps from the one before waits for the next: the
  // others are decided at once. Within the least jump, none is one.
  if (reading.checked && checks.kept) {
    const CheckRow& row = *checks.spike;
    const double jump = std::fabs(reading.value - checks.kept->value);
    if (jump > row.limit) {
      const std::int64_t in = reading.instant - checks.kept->instant;
      if (in > 0 && in <= row.seconds && jump > spike_limit(row, in)) {
        checks.pending = reading;
        return;
      }
    }
  }
  checks.kept = {reading.instant, reading.value};
  check_stuck(index, reading);
}

// Follows runs of one repeated value. A run's readings are kept as they come, the days and buckets
// they change being noted first; if the run grows too long while the partner moved, take_back
// undoes them and one flag stands for the run. A run's first reading is held back until a second
// equals it, so that ordinary changing values note nothing.
inline void SummarySink::check_stuck(std::size_t index, const Held& reading) {
  SeriesChecks& checks = checks_[index];
  const bool undecided =
      checks.in_run && !checks.run_passed && !checks.stuck_flag;
  if (!checks.stuck || !reading.checked) {
    // The user's word stands whatever the run it falls in turns out to be.
    if (undecided) {
      note(index, reading);
      checks.run_users.push_back(reading);
    }
    keep(index, reading);
    return;
  }
  if (checks.in_run && reading.value == checks.run_value) {
    // The run is already judged stuck: further equal readings only lengthen its flag and are left
    // out.
    if (checks.stuck_flag) {
      checks.stuck_flag->until = reading.instant;
      ++checks.stuck_flag->left_out;
      return;
    }
    if (checks.run_passed) {
      keep(index, reading);
      return;
    }
    if (checks.first) {
      note(index, *checks.first);
      keep(index, *checks.first);
      checks.first.reset();
    }
    note(index, reading);
    keep(index, reading);
    ++checks.run_count;
    // Decided once too long, so that no more than that is noted: a partner
    // still at rest then leaves the whole run as weather.
    if (reading.instant - checks.run_start > checks.stuck->seconds) {
      if (checks.moved) {
        Held first = reading;
        first.instant = checks.run_start;
        QualityFlag flagged = flag_of(Check::kStuck, index, first);
        flagged.until = reading.instant;
        flagged.left_out = checks.run_count;
        // This must come before stuck_flag is set: take_back ends the run's notes through
        // settle_run, which would send the flag off at once, before the run's later readings could
        // extend it.
        take_back(index);
        checks.stuck_flag = std::move(flagged);
      } else {
        // The readings already kept stay. Passing the run stops the noting and the judging until
        // the value changes.
        settle_run(index);
        checks.run_passed = true;
      }
    }
    return;
  }
  // Another value ends the run before: its held reading is kept or its flag sent off before the
  // new run's state overwrites them.
  settle_run(index);
  checks.in_run = true;
  checks.run_value = reading.value;
  checks.run_start = reading.instant;
  checks.run_count = 1;
  // Values from stuck_from up may repeat for any length of time: such a run passes from its first
  // reading.
  checks.run_passed = reading.value >= checks.stuck->stuck_from;
  checks.moved = false;
  checks.partner_start.reset();
  if (checks.run_passed) {
    keep(index, reading);
  } else {
    checks.first = reading;
  }
}

// Saves what a day and a bucket held before the run touched them, so it must be called before keep
// for the same reading. Comparing with the last note is enough to save each once while time goes
// forward.
void SummarySink::note(std::size_t index, const Held& reading) {
  SeriesChecks& checks = checks_[index];
  Series& series = summary_.series[index];
  if (checks.run_days.empty() || checks.run_days.back().first != reading.day) {
    checks.run_days.emplace_back(reading.day, series.days[reading.day]);
  }
  // The same bound as in keep: a reading without a bucket changes none.
  if (reading.bucket < series.buckets.size() &&
      (checks.run_buckets.empty() ||
       checks.run_buckets.back().first != reading.bucket)) {
    checks.run_buckets.emplace_back(reading.bucket,
                                    series.buckets[reading.bucket]);
  }
}

void SummarySink::take_back(std::size_t index) {
  SeriesChecks& checks = checks_[index];
  Series& series = summary_.series[index];
  // Latest first, so that a day or ten minutes noted twice ends as it was
  // before the run.
  for (auto at = checks.run_days.rbegin(); at != checks.run_days.rend(); ++at) {
    series.days[at->first] = at->second;
  }
  for (auto at = checks.run_buckets.rbegin(); at != checks.run_buckets.rend();
       ++at) {
    series.buckets[at->first] = at->second;
  }
  // Moved out first, since settle_run clears the list. The restored days and buckets have lost the
  // user's readings that fell within the run as well, so these are kept again afterwards.
  const std::vector<Held> users = std::move(checks.run_users);
  settle_run(index);
  for (const Held& held : users) keep(index, held);
}

// Closes what is open for the run: a reading still held is kept, a flag is sent off, now that its
// end and count are final, and the notes are dropped. With nothing open it does nothing, so finish
// can call it for each series.
void SummarySink::settle_run(std::size_t index) {
  SeriesChecks& checks = checks_[index];
  if (checks.first) {
    keep(index, *checks.first);
    checks.first.reset();
  }
  if (checks.stuck_flag) {
    flag(std::move(*checks.stuck_flag));
    checks.stuck_flag.reset();
  }
  checks.run_days.clear();
  checks.run_buckets.clear();
  checks.run_users.clear();
}

inline void SummarySink::check_counter(
    std::size_t index, Held reading,
    const std::vector<std::string_view>& cells) {
  SeriesChecks& checks = checks_[index];
  const double read = reading.value;
  // Most readings neither fall nor jump: only those are judged further.
  if (checks.counter && reading.checked &&
      (read < checks.counter->value ||
       read - checks.counter->value > kCounterJumpRow.limit)) {
    judge_counter(index, reading, cells);
  }
  // The reading is remembered as the station gave it, while the one kept has the false jumps taken
  // off: comparing corrected values with raw ones would find a jump each time.
  checks.counter = {reading.instant, read};
  reading.value = read - checks.offset;
  keep(index, reading);
}

void SummarySink::judge_counter(std::size_t index, const Held& reading,
                                const std::vector<std::string_view>& cells) {
  SeriesChecks& checks = checks_[index];
  const double read = reading.value;
  {
    const SeriesChecks::Passed before = *checks.counter;
    const std::int64_t seconds = reading.instant - before.instant;
    const CheckRow& row = kCounterJumpRow;
    const double jump = read - before.value;
    if (read < before.value) {
      // After a fall the counter no longer carries the jumps taken off before, so what it shows is
      // used as it is.
      checks.offset = 0;
      // Near a midnight a restart is the counter's ordinary one, and a fall to more than half is a
      // correction: neither is flagged. The reading of a flagged restart is kept all the same,
      // hence left_out 0.
      if (counter_restarts(before.value, read) &&
          !near_midnight(reading.instant)) {
        QualityFlag flagged = flag_of(Check::kCounterReset, index, reading);
        flagged.previous = before.value;
        flagged.left_out = 0;
        flag(std::move(flagged));
      }
    } else if (jump > row.limit && seconds > 0 && !checks.rates.empty()) {
      // The rates are read only for a jump worth judging: rare.
      double rate = 0;
      bool has_rate = false;
      for (const std::size_t column : checks.rates) {
        double value;
        if (read_number(cells[column], value) && value >= 0) {
          rate = std::max(rate, value);
          has_rate = true;
        }
      }
      // The rate is an hourly one: 12 over 300 s supports 1.0. The jump is refused only beyond
      // per_minute times that, and only if some rate could be read.
      const double supported = rate * static_cast<double>(seconds) / 3600;
      if (has_rate && jump > row.per_minute * supported) {
        QualityFlag flagged = flag_of(Check::kCounterJump, index, reading);
        flagged.previous = before.value;
        flagged.figure = jump;
        flagged.seconds = seconds;
        flagged.left_out = 0;
        flag(std::move(flagged));
        // The jump is taken off this reading and those that follow, and adds to earlier ones. From
        // 2.0 to 52.0 the offset is 50, so 52.0 is kept as 2.0 and a later 52.4 as 2.4: the rain
        // after it still counts.
        checks.offset += jump;
      }
    }
  }
}

bool SummarySink::near_midnight(std::int64_t instant) const {
  const std::vector<std::int64_t>& midnights = summary_.midnights;
  // The first midnight not before the instant and the one preceding it are the two nearest. The
  // window applies on both sides, as count_days accepts a restart before or after.
  const auto after =
      std::lower_bound(midnights.begin(), midnights.end(), instant);
  return (after != midnights.end() && *after - instant <= kRestartWindow) ||
         (after != midnights.begin() &&
          instant - *std::prev(after) <= kRestartWindow);
}

// Where a checked reading enters the summary: its day, the counter's readings, its bucket and the
// rose. The month's aggregate is not touched, as finish builds it from the days.
inline void SummarySink::keep(std::size_t index, const Held& reading) {
  Series& series = summary_.series[index];
  series.days[reading.day].add(reading.value, reading.instant,
                               reading.direction);
  if (series.counter) {
    series.counter_readings.push_back({reading.instant, reading.value});
  }
  // A reading outside the month's instants carries the largest index, and is counted in its day
  // but in no bucket.
  if (reading.bucket < series.buckets.size()) {
    Envelope& bucket = series.buckets[reading.bucket];
    const auto v = static_cast<float>(reading.value);
    if (bucket.count == 0 || v < bucket.min) bucket.min = v;
    if (bucket.count == 0 || v > bucket.max) bucket.max = v;
    bucket.sum += v;
    ++bucket.count;
  }
  if (const std::int32_t rose = roses_[index]; rose >= 0) {
    count_in_rose(*summary_.blocks[static_cast<std::size_t>(rose)].rose,
                  reading.value, reading.sector);
  }
}

void SummarySink::note_interval(std::int64_t instant) {
  // After a clock set back the interval would be negative: it is skipped and counting goes on from
  // the new instant.
  if (has_previous_ && instant > previous_) {
    const std::int64_t length = instant - previous_;
    ++interval_counts_[length];
    const Interval interval{length, previous_};
    const std::greater<Interval> later_first;
    // A heap with its smallest interval in front, which gives way when a longer one comes, so
    // memory stays bounded however many there are. One more than kMaxGaps is held so that finish
    // can tell whether gaps were dropped.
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
  // The local date decides, as the days are local ones. Such a row is only counted and touches
  // nothing else, not even the intervals.
  if (observation.local.year != summary_.year ||
      observation.local.month != summary_.month) {
    ++summary_.outside_month;
    return;
  }
  const std::int64_t instant = observation.instant;
  const std::vector<std::string_view>& cells = *observation.cells;
  const auto day = static_cast<std::uint32_t>(observation.local.day - 1);
  const std::int64_t offset = instant - summary_.start;
  const std::uint32_t bucket =
      offset >= 0 && instant < summary_.end
          ? static_cast<std::uint32_t>(offset / kBucketSeconds)
          : std::numeric_limits<std::uint32_t>::max();

  // The user's word first, then the checks of one observation, and only
  // then each series' own: a spike or a stuck run waits for what follows.
  // A series is compared only with one before it, read by then.
  const std::span<const ReadingEdit> at = edits_at(instant);
  for (std::size_t i = 0; i < summary_.series.size(); ++i) {
    Series& series = summary_.series[i];
    std::optional<double>& slot = values_[i];
    // Cleared for each observation, so that a missing reading, or one the user left out, is not
    // compared through its value of the observation before.
    slot.reset();
    double value;
    const bool has_reading = read_cell(cells[series.column], value);
    const ReadingEdit* edit =
        at.empty() ? nullptr : edit_of(at, series.column, has_reading);
    if (!has_reading) continue;
    bool by_user = false;
    if (edit != nullptr) {
      if (edit->action == ReadingEdit::Action::kLeaveOut) continue;
      if (edit->action == ReadingEdit::Action::kReplace) value = edit->value;
      // Neither a kept nor a replaced reading is judged again.
      by_user = true;
    }
    // Set before the checks: a later series is compared with what was read here even if this
    // reading is then refused.
    slot = value;
    if (!by_user && judged_[i] != nullptr && !consistent(i, value)) {
      flag_inconsistent(i, instant, value);
      continue;
    }
    // The range holds for the user's values too: a kept or replaced reading beyond it is counted
    // as out of range and not used.
    if (!series.range.holds(value)) {
      ++summary_.out_of_range;
      continue;
    }
    Held reading;
    reading.instant = instant;
    reading.value = value;
    reading.day = day;
    reading.bucket = bucket;
    reading.checked = !by_user;
    if (series.direction_column) {
      if (const auto sector = sector_of(cells[*series.direction_column])) {
        reading.direction = static_cast<std::int8_t>(*sector);
      }
    }
    if (const std::int32_t rose = roses_[i]; rose >= 0) {
      const std::size_t column = summary_.blocks[static_cast<std::size_t>(rose)]
                                     .rose->direction_column;
      // Usually the same column: the sector already found is reused rather than looked up a second
      // time.
      if (column == series.direction_column) {
        reading.sector = reading.direction;
      } else if (const auto sector = sector_of(cells[column])) {
        reading.sector = static_cast<std::int8_t>(*sector);
      }
    }
    switch (stages_[i]) {
      case Stage::kCounter:
        check_counter(i, reading, cells);
        break;
      case Stage::kSpike:
        check_spike(i, reading);
        break;
      case Stage::kStuck:
        check_stuck(i, reading);
        break;
      case Stage::kKeep:
        keep(i, reading);
        break;
    }
  }
  for (const std::size_t i : stuck_series_) {
    SeriesChecks& checks = checks_[i];
    // Taken once the observation is read whole: a run's start sees the
    // partner's reading of its own observation.
    const std::optional<double>& now = values_[*checks.partner];
    if (!checks.partner_start) {
      // If the partner has no reading here this stays empty, and its first later reading becomes
      // the one to compare with.
      checks.partner_start = now;
    } else if (now && now != checks.partner_start) {
      checks.moved = true;
    }
  }
  for (std::size_t b = 0; b < summary_.blocks.size(); ++b) {
    BlockSeries& block = summary_.blocks[b];
    if (!block.rose || rose_checked_[b]) continue;
    double speed;
    // These speeds come straight from the cells, without edits or checks, as no series reads their
    // column.
    if (read_number(cells[block.rose->speed_column], speed)) {
      const auto sector = sector_of(cells[block.rose->direction_column]);
      count_in_rose(*block.rose, speed,
                    sector ? static_cast<int>(*sector) : -1);
    }
  }

  if (summary_.observations == 0 || instant < summary_.first) {
    summary_.first = instant;
  }
  // On equal instants the later row wins, unlike for first. The line is copied into the summary,
  // so it no longer depends on the row.
  if (summary_.observations == 0 || instant >= summary_.last) {
    summary_.last = instant;
    summary_.last_line.assign(observation.line);
  }
  ++summary_.observations;
  ++summary_.day_observations[day];

  note_interval(instant);
}

// Compares the instant alone, whatever the column. The edits must be sorted by key, instant first,
// for those of one instant to lie side by side. The view points into summary_.edits, which edit_of
// relies on.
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
    // An edit of a cell without a reading is not marked as applied: there was nothing to leave
    // out, keep or replace.
    if (!has_reading) return nullptr;
    // The index is the edit's distance from the start of the list, so the span given must be a
    // part of summary_.edits.readings and not a copy.
    summary_.readings_applied[static_cast<std::size_t>(
        &edit - summary_.edits.readings.data())] = true;
    return &edit;
  }
  return nullptr;
}

// Puts the user's daily amounts in place of the counted ones. It runs after finish has counted the
// days and hours, which would overwrite them, and has merged the months, which feeding needs to
// choose the block.
void SummarySink::give_day_rain() {
  const BlockSeries* block = summary_.feeding(Quantity::kRain);
  if (block == nullptr) return;
  Series& rain = summary_.series[*block->of(Quantity::kRain)];
  const std::vector<DayRainEdit>& given = summary_.edits.day_rain;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const auto day = static_cast<std::size_t>(given[i].day - 1);
    // A day the station recorded nothing on takes no amount, and its correction stays marked as
    // not applied.
    if (summary_.day_observations[day] == 0) continue;
    rain.counted.amounts[day] = given[i].rain;
    // A gauge read once a day stands for the whole day.
    rain.hours[day] = summary_.day_hours(day);
    summary_.rain_applied[i] = true;
  }
}

MonthSummary SummarySink::finish() {
  for (std::size_t i = 0; i < checks_.size(); ++i) {
    SeriesChecks& checks = checks_[i];
    // The month's last reading has no next to come back to.
    if (checks.pending) {
      // Copied before the reset, as the reading lives inside the optional. It must be handed on
      // before settle_run, since it may extend or start a run.
      const Held last = *checks.pending;
      checks.pending.reset();
      check_stuck(i, last);
    }
    settle_run(i);
  }
  for (QualityFlag& flagged : summary_.flags) {
    // The label is set only where several blocks share a record type, as elsewhere the quantity
    // alone tells which sensor is meant. Quantity and column together find the block again.
    for (const BlockSeries& block : summary_.blocks) {
      if (block.of(flagged.quantity) &&
          summary_.series[*block.of(flagged.quantity)].column ==
              flagged.column &&
          std::count_if(summary_.blocks.begin(), summary_.blocks.end(),
                        [&](const BlockSeries& other) {
                          return other.record_type == block.record_type;
                        }) > 1) {
        flagged.label = label_cut(summary_.label_of(block));
      }
    }
  }
  // A spike is flagged one reading late and a stuck run at its end, so the list is not yet by
  // time. Flags of the same instant stay in the order they were raised.
  std::stable_sort(summary_.flags.begin(), summary_.flags.end(),
                   [](const QualityFlag& a, const QualityFlag& b) {
                     return a.instant < b.instant;
                   });
  for (Series& series : summary_.series) {
    // The month's from its days': a reading is added once, to its day.
    for (const Aggregate& day : series.days) series.month.merge(day);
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
    // The median, taken as the shortest length that covers half of the intervals: eight of 300 s
    // and two of 900 s give 16 >= 10 at the first, so 300. A few long gaps do not shift it as they
    // would a mean. It relies on the lengths coming in rising order.
    if (seen * 2 >= total) {
      summary_.usual_interval = length;
      break;
    }
  }
  const std::int64_t threshold = summary_.gap_threshold();
  std::vector<Gap> gaps;
  std::size_t above = 0;
  for (const Interval& interval : longest_) {
    // With no usual interval known nothing can be called a gap.
    if (summary_.usual_interval == 0 || interval.length < threshold) continue;
    ++above;
    gaps.push_back({interval.from, interval.from + interval.length});
  }
  // Possible only when the heap was full and all it held were gaps. They are then put longest
  // first so that the resize drops the shortest.
  if (above > MonthSummary::kMaxGaps) {
    summary_.more_gaps = true;
    std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) {
      return a.to - a.from > b.to - b.from;
    });
    gaps.resize(MonthSummary::kMaxGaps);
  }
  // The heap's order means nothing to a reader, and the sort by length above is undone here: the
  // gaps are given by time.
  std::sort(gaps.begin(), gaps.end(),
            [](const Gap& a, const Gap& b) { return a.from < b.from; });
  summary_.gaps = std::move(gaps);
  return std::move(summary_);
}

}  // namespace ventrelle::report
