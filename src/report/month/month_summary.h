// What the page of a month shows, gathered in one pass over its observations:
// per-day aggregates and, for the charts, the minimum, maximum and mean of
// every ten minutes. Its size depends on the month, not on the cadence, but
// for the readings of a day counter, which are walked in time order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "format/year_month.h"
#include "report/month/day_counter.h"
#include "report/month/quality.h"
#include "report/month/quantities.h"
#include "report/month/reading_edits.h"
#include "report/month/wind_classes.h"
#include "report/read/monthly_reader.h"

namespace ventrelle::report {

constexpr std::int64_t kBucketSeconds = 600;
// A cell's number of this magnitude or beyond ("inf", "nan", 1e300) is no
// reading to chart.
constexpr double kLargestReading = 1e9;
constexpr std::size_t kSectors = 16;

// The French compass name of a sector, 0 for north, clockwise.
const char* sector_name(std::size_t sector);
// The sector of a compass name as the file writes it ("NNE", "O", ...).
std::optional<std::size_t> sector_of(std::string_view name);

// The number a cell of the file holds, if any.
std::optional<double> number_of(std::string_view cell);
// The same into `value`, for the reading of every cell: whether there is one
// (`value` is left unspecified when there is none).
bool read_number(std::string_view cell, double& value);

struct Extreme {
  double value = 0;
  std::int64_t instant = 0;
  int direction = -1;  // sector of the wind at that time, for gusts
  bool set = false;
};

struct Aggregate {
  Extreme min;
  Extreme max;
  Extreme last;  // the latest reading by time
  double sum = 0;
  std::uint64_t count = 0;

  void add(double value, std::int64_t instant, int direction);
  // Takes in another's readings, as if added after these.
  void merge(const Aggregate& other);
  double mean() const {
    return count == 0 ? 0 : sum / static_cast<double>(count);
  }
};

struct Envelope {
  float min = 0;
  float max = 0;
  float sum = 0;
  std::uint32_t count = 0;
};

// One column of the file, followed over the month.
struct Series {
  std::size_t column = 0;
  std::optional<std::size_t> direction_column;
  Aggregate month;
  std::vector<Aggregate> days;    // index 0 is the 1st of the month
  std::vector<Envelope> buckets;  // ten minutes each from the month's start
  // Of each day, the hours (from its local midnight) holding a reading.
  std::vector<int> hours;
  ReadingRange range;
  // Of a counter of the day's amount, each day's: the day's own figure for
  // every page, in place of its latest reading.
  bool counter = false;
  std::vector<CounterReading> counter_readings;  // until the month is read
  DayCounts counted;

  // The day's amount of a counter, when a reading counts for it.
  const std::optional<double>& amount(std::size_t day) const {
    return counted.amounts[day];
  }
};

// Readings of the mean wind, calm or by sector (0 = N, clockwise) and speed
// class of kWindClasses: what every rose is drawn from, and what is kept of
// a month's.
struct RoseCounts {
  std::array<std::array<std::uint64_t, kRoseClasses>, kSectors> counts{};
  std::uint64_t calm = 0;
  std::uint64_t total = 0;  // calm included

  // The count of `sector`, all speeds.
  std::uint64_t in_sector(std::size_t sector) const {
    std::uint64_t sum = 0;
    for (const std::uint64_t count : counts[sector]) sum += count;
    return sum;
  }
  RoseCounts& operator+=(const RoseCounts& other);
  friend bool operator==(const RoseCounts&, const RoseCounts&) = default;
};

struct WindRose : RoseCounts {
  std::size_t speed_column = 0;
  std::size_t direction_column = 0;
};

// The series of one block of the header, by quantity, each when the header
// has its column.
struct BlockSeries {
  std::size_t block = 0;
  std::int32_t record_type = 0;
  std::array<std::optional<std::size_t>, kQuantityCount> series{};
  std::optional<WindRose> rose;  // of an outdoor sensor suite

  const std::optional<std::size_t>& of(Quantity quantity) const {
    return series[static_cast<std::size_t>(quantity)];
  }
};

struct Gap {
  std::int64_t from = 0;  // the observations on either side
  std::int64_t to = 0;
};

// Days of the month, 0-based.
struct DayRange {
  std::size_t first = 0;
  std::size_t last = 0;  // inclusive
};

// A day counts for a quantity when no more than this many of its hours lack
// a reading of it. Tn and Tx are the lowest and highest readings: a hole of a
// few hours rarely hides the day's extreme, a longer one (an evening, a
// night) easily does, and the day's rain, from the day's counter, loses what
// fell after it. Hours, not a number of observations, so that the rule holds
// whatever the cadence and however it changes within a month; it needs at
// least hourly readings.
inline constexpr int kMaxHoursMissing = 4;

// Whether a day of `hours` hours, `covered` of them with a reading of a
// quantity, counts for that quantity.
constexpr bool hours_count(int covered, int hours) {
  return hours - covered <= kMaxHoursMissing;
}

// Whether a month's figures stand for the whole month, as the usual rule for
// monthly climate values has it: no more than five of its days not counted,
// nor more than three in a row. `counted` holds each day of the month.
inline constexpr int kMaxDaysMissing = 5;
inline constexpr int kMaxDaysMissingInARow = 3;
bool days_complete(std::span<const bool> counted);

// A month without temperatures is partial when its observations cover less
// than this of its time.
inline constexpr double kFullCoverage = 0.95;

struct MonthSummary {
  int year = 0;
  int month = 0;
  int days = 0;
  std::int64_t start = 0;  // UTC of the 1st at 00:00 local time
  std::int64_t end = 0;    // UTC of the next month's 1st at 00:00
  // UTC of each day's local midnight, and of the next month's 1st.
  std::vector<std::int64_t> midnights;

  Layout layout;
  std::vector<Series> series;
  // Of each block whose type has quantities, in the header's order.
  std::vector<BlockSeries> blocks;

  std::uint64_t observations = 0;
  std::vector<std::uint64_t> day_observations;  // of each day
  std::uint64_t outside_month = 0;              // dated in another month
  std::uint64_t out_of_range = 0;  // readings left out, as no station gives
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::string last_line;  // the latest observation, as written
  std::int64_t usual_interval = 0;
  std::vector<Gap> gaps;  // by time; at most kMaxGaps
  bool more_gaps = false;
  // What the checks flagged, by time, at most kMaxFlags; the readings they
  // left out, a stuck run's each.
  std::vector<QualityFlag> flags;
  std::uint64_t flag_count = 0;
  std::uint64_t left_out = 0;

  static constexpr std::size_t kMaxGaps = 100;
  static constexpr std::size_t kMaxFlags = 300;

  // The edits the month was read with, and of each whether it applied: its
  // reading was in the file (its day had an observation, for a day's rain).
  MonthEdits edits;
  std::vector<bool> readings_applied;
  std::vector<bool> rain_applied;

  // Whether the reading of `series` at `instant` is the user's value.
  bool replaced(const Series& of, std::int64_t instant) const;
  // Whether the rain of `day` (0-based) is the user's.
  bool rain_given(std::size_t day) const;

  // The day (0-based) whose local time holds `instant`.
  std::size_t day_of(std::int64_t instant) const;
  // Observations further apart than this have two or more missing between
  // them: two and a half usual intervals.
  std::int64_t gap_threshold() const { return usual_interval * 5 / 2; }
  // The share of the days' time that the observations cover, each standing
  // for a usual interval: from 0 to 1.
  double coverage(DayRange range) const;
  // The day's length in hours: 23 or 25 when the clocks change.
  int day_hours(std::size_t day) const {
    return static_cast<int>((midnights[day + 1] - midnights[day]) / 3600);
  }
  // The hours of `day` (from its local midnight) holding a reading of any of
  // `of`; none of those that are null.
  int hours_with(std::span<const Series* const> of, std::size_t day) const;
  // Whether `of` has enough readings on `day` for it to count.
  bool day_counts(const Series& of, std::size_t day) const {
    return hours_count(of.hours[day], day_hours(day));
  }
  // The latest month of the folder, until its last day has an observation
  // in each of its hours: its days to come are not yet missing, but it is
  // never whole.
  bool in_progress = false;
  // Whether the month stands whole as the climate judges it: not in
  // progress, its days counting for the temperature `days_complete`; by its
  // coverage when it has no temperature.
  bool complete() const;
  // The days that count for the temperature; -1 for a month without one.
  int counted_days() const;
  // The series of the temperature that feeds the climate, when it was read.
  const Series* temperature() const;
  // The days from the first observation to the last.
  DayRange observed_days() const { return {day_of(first), day_of(last)}; }
  const std::string& label_of(const BlockSeries& block) const {
    return layout.blocks[block.block].label;
  }
  // Visits the blocks of each record type in turn, in the catalogue's order.
  template <typename Visit>
  void by_record_type(Visit visit) const {
    for (const RecordType& type : record_types()) {
      for (const BlockSeries& block : blocks) {
        if (block.record_type == type.type) visit(block);
      }
    }
  }
  // The block's series of `quantity`, when it has readings.
  const Series* readings(const BlockSeries& block, Quantity quantity) const;
  // The first block of `record_type` that has a column for `quantity`.
  const BlockSeries* first_with(std::int32_t record_type,
                                Quantity quantity) const;
  // The block whose readings of `quantity` the climate and the index take:
  // the first of its record type with readings of it, else the first with
  // its column. A suite may have its anemometer on a transmitter of its own.
  const BlockSeries* feeding(Quantity quantity) const;
};

// The reading of `row` that `block` is read from: the first whose column the
// header has.
const Reading* first_reading(const Layout& layout, std::size_t block,
                             const QuantityRow& row);

// Gathers the summary of the month `year`-`month`; observations dated in
// another month are counted, not used.
// `edits`, when given, are the user's word on readings, taken before the
// checks; they must outlive the sink.
class SummarySink : public ObservationSink {
 public:
  // `edits`, when given, are read when the file's layout is known (start).
  explicit SummarySink(YearMonth month, const MonthEdits* edits = nullptr);

  void start(const Layout& layout) override;
  void observe(const Row& observation) override;
  // The summary, once the file has been read.
  MonthSummary finish();

 private:
  std::size_t add_series(std::size_t column,
                         std::optional<std::size_t> direction);
  std::optional<std::size_t> first_series(std::size_t block,
                                          const QuantityRow& row);
  // Keeps the interval since the previous observation, for the usual one
  // and the gaps.
  void note_interval(std::int64_t instant);
  // The user's edits of the observation at `instant`, of any column.
  std::span<const ReadingEdit> edits_at(std::int64_t instant) const;
  // The user's edit of the reading in `column` among `at`, the edits of an
  // observation's instant; counted as applied when the cell holds a reading.
  const ReadingEdit* edit_of(std::span<const ReadingEdit> at,
                             std::size_t column, bool has_reading);
  // The days' rain the user gave, in place of the counter's.
  void give_day_rain();

  // A reading on its way to the aggregates, through the checks.
  // Small, as each is copied on its way.
  struct Held {
    std::int64_t instant = 0;
    double value = 0;
    std::uint32_t day = 0;
    // Of its ten minutes from the month's start, or beyond them all when it
    // is outside the month.
    std::uint32_t bucket = 0;
    std::int8_t direction = -1;
    std::int8_t sector = -1;  // of the rose the series feeds, -1 for none
    bool checked = true;      // false when the user's word stands for it
  };
  // What a series' reading goes through, by the checks it has.
  enum class Stage : std::uint8_t { kKeep, kSpike, kStuck, kCounter };
  // What the checks of one series carry from one observation to the next.
  struct SeriesChecks {
    const CheckRow* consistency = nullptr;
    std::optional<std::size_t> against;  // the series it is compared with
    const CheckRow* spike = nullptr;
    std::optional<Held> pending;  // decided when the next reading comes
    // The latest reading past the spike check: all its neighbour needs.
    struct Passed {
      std::int64_t instant;
      double value;
    };
    std::optional<Passed> kept;
    const CheckRow* stuck = nullptr;
    std::optional<std::size_t> partner;  // whose moves show it should move
    bool in_run = false;
    double run_value = 0;
    bool run_passed = false;  // too long, but weather: kept as it comes
    std::int64_t run_start = 0;
    std::uint64_t run_count = 0;
    // A run's readings are kept as they come, so that the usual short run
    // costs nothing more; what they changed is noted first, so that a run
    // found stuck is taken back out.
    std::vector<std::pair<std::uint32_t, Aggregate>> run_days;
    std::vector<std::pair<std::uint32_t, Envelope>> run_buckets;
    std::vector<Held> run_users;  // the user's word within the run
    // Most runs are of one reading: the first is held, and noted and kept
    // once a second comes.
    std::optional<Held> first;
    std::optional<double> partner_start;
    bool moved = false;
    std::optional<QualityFlag> stuck_flag;  // of the run, once too long
    std::vector<std::size_t> rates;         // a counter's rain rates' columns
    std::optional<Passed> counter;          // the latest reading, as read
    double offset = 0;  // jumps not counted since the counter's last fall
  };

  void set_up_checks();
  // Whether `value` of series `index` passes its check of one observation.
  bool consistent(std::size_t index, double value) const;
  void flag_inconsistent(std::size_t index, std::int64_t instant, double value);
  void check_spike(std::size_t index, const Held& reading);
  void settle_spike(std::size_t index, const Held& reading);
  void check_stuck(std::size_t index, const Held& reading);
  void check_counter(std::size_t index, Held reading,
                     const std::vector<std::string_view>& cells);
  // A counter's reading that fell or jumped: a restart, a reset or a jump
  // no rain rate explains.
  void judge_counter(std::size_t index, const Held& reading,
                     const std::vector<std::string_view>& cells);
  bool near_midnight(std::int64_t instant) const;
  // Notes what a reading of an undecided run is about to change.
  void note(std::size_t index, const Held& reading);
  // Takes a stuck run's readings back out of the aggregates.
  void take_back(std::size_t index);
  // Ends a stuck check's run: its flag, if any, is listed.
  void settle_run(std::size_t index);
  void keep(std::size_t index, const Held& reading);
  void flag(QualityFlag flag);
  QualityFlag flag_of(Check check, std::size_t index, const Held& reading);

  const MonthEdits* edits_ = nullptr;
  std::vector<SeriesChecks> checks_;
  std::vector<Stage> stages_;  // of each series
  // Of each series: whether a check of one observation judges it, and the
  // block whose rose it feeds, -1 for none.
  std::vector<const CheckRow*> judged_;
  std::vector<std::int32_t> roses_;
  // This observation's readings, by series, as read.
  std::vector<std::optional<double>> values_;
  std::vector<std::size_t> stuck_series_;  // with a partner to watch
  std::vector<bool> rose_checked_;  // of each block, fed by its mean wind
  MonthSummary summary_;
  struct Interval {
    std::int64_t length;
    std::int64_t from;
    bool operator>(const Interval& other) const {
      return length > other.length ||
             (length == other.length && from < other.from);
    }
  };
  std::vector<Interval> longest_;  // a min-heap of the longest intervals
  std::map<std::int64_t, std::uint64_t> interval_counts_;
  bool has_previous_ = false;
  std::int64_t previous_ = 0;
};

// The month's rain of a "rain fall day" series: the sum of its days'
// amounts.
double rain_total(const Series& series);

// The running total of such a series: the days before plus the day's
// amount so far, at the latest reading of each ten minutes.
struct RunningTotal {
  std::vector<double> before;     // of each day, and after the last
  std::vector<Envelope> buckets;  // one reading each
};
RunningTotal running_total(const MonthSummary& summary, const Series& series);

// A month's figures for the index and the page's stamp.
struct MonthFigures {
  int year = 0;
  int month = 0;
  std::uint64_t observations = 0;
  double coverage = 1;   // of the whole month, as MonthSummary::coverage
  bool complete = true;  // as MonthSummary::complete
  std::array<std::optional<double>, kMonthFigureCount> values{};

  std::optional<double>& operator[](MonthFigure figure) {
    return values[static_cast<std::size_t>(figure)];
  }
  const std::optional<double>& operator[](MonthFigure figure) const {
    return values[static_cast<std::size_t>(figure)];
  }
};

MonthFigures figures_of(const MonthSummary& summary);

// The value of `statistic` over the month's readings of `series`.
double month_value(const Series& series, Statistic statistic);

}  // namespace ventrelle::report
