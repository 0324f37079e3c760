/*
 * Turns the days of each month into the climate's figures: counts, means, totals, extremes,
 * records, ranks and anomalies. plausible clears a day of figures that cannot be; the others take
 * the days as they are given. Tally adds up the days of a month, a decade or a year, and Podiums
 * gathers the candidates for the records. Both need the months in order of time, which by_time
 * provides, because the first to reach a value holds it. Values are compared as the tenths shown,
 * and month_complete decides which months may be ranked.
 */
#include "report/climate/climate.h"

#include <algorithm>
#include <array>
#include <boost/multiprecision/cpp_int.hpp>
#include <charconv>
#include <cmath>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include "format/station_time.h"

namespace ventrelle::report {

namespace {

// UTC of local midnight at the start of `day`, which may be the day after
// the month's last.
std::int64_t day_start(YearMonth key, int day) {
  return local_midnight(key.year, static_cast<unsigned>(key.month),
                        static_cast<unsigned>(day));
}

// One local day, its end excluded: a reading taken at midnight belongs to the day that begins.
struct DayBounds {
  std::int64_t from;
  std::int64_t to;
  bool holds(std::int64_t instant) const {
    return instant >= from && instant < to;
  }
};

// A reading out of range or from another day is dropped whole; an empty one stays empty.
void keep_if(std::optional<DayReading>& reading, ReadingRange range,
             DayBounds bounds) {
  if (reading &&
      !(range.holds(reading->value) && bounds.holds(reading->instant))) {
    reading.reset();
  }
}

// Callers read day.tn and day.tx without a further test once this is true. It also asks for enough
// hours, since a lowest value from part of a day may not be the day's.
bool temperatures_of(const DayClimate& day) {
  return day_counts(day, DayQuantity::kTemperature) && day.tn && day.tx;
}

DayQuantity ranked_quantity(RankedBy by) {
  return by == RankedBy::rain ? DayQuantity::kRain : DayQuantity::kTemperature;
}

// Keeps the better of the value held and the new one, as they are shown. After a highest of 312
// tenths, another 312 is added to its ties, 313 takes its place with no ties, and 311 changes
// nothing. Days must come in order of time for the earliest to be the holder.
void consider(std::optional<DatedValue>& best, Tenths value, YearMonth key,
              int day, std::optional<std::int64_t> instant, int sector,
              bool greater) {
  const std::int64_t shown = rounded_tenths(value);
  if (best) {
    const std::int64_t held = rounded_tenths(best->value);
    if (shown == held) {
      best->tied.push_back({key.year, key.month, day});
      return;
    }
    if (greater ? shown < held : shown > held) return;
  }
  best = DatedValue{value, key.year, key.month, day, instant, sector, {}};
}

// Takes the readings of days short of hours too: what was seen was reached, whatever went
// unobserved. A sector of -1 stands for none; rain has no instant, being the whole day's.
void widen(DayExtremes& extremes, const MonthClimate& month) {
  const YearMonth key{month.year, month.month};
  for (const DayClimate& day : month.days) {
    if (day.tn) {
      consider(extremes.lowest_temperature, tenths_of(day.tn->value), key,
               day.day, day.tn->instant, -1, false);
    }
    if (day.tx) {
      consider(extremes.highest_temperature, tenths_of(day.tx->value), key,
               day.day, day.tx->instant, -1, true);
    }
    if (day.gust) {
      consider(extremes.strongest_gust, tenths_of(day.gust->speed), key,
               day.day, day.gust->instant, day.gust->sector, true);
    }
    if (day.rain) {
      consider(extremes.wettest_day, tenths_of(*day.rain), key, day.day,
               std::nullopt, -1, true);
    }
    if (day.pressure_min) {
      consider(extremes.lowest_pressure, tenths_of(day.pressure_min->value),
               key, day.day, day.pressure_min->instant, -1, false);
    }
    if (day.pressure_max) {
      consider(extremes.highest_pressure, tenths_of(day.pressure_max->value),
               key, day.day, day.pressure_max->instant, -1, true);
    }
  }
}

// The figures of several months, taken in order of time so that the first
// holds an extreme on a tie.
class Tally {
 public:
  void add(const MonthClimate& month) {
    const ClimateCounts counts = counts_of(month);
    for (const CountRule& rule : kCountRules) {
      // Through the rule tables, a count added to kCountRules is summed without a change here.
      counts_.*rule.count += counts.*rule.count;
    }
    // Numerators alone are added; both sides keep the denominator that ClimateCounts gives them.
    for (const DegreeDayRule& rule : kDegreeDayRules) {
      (counts_.*rule.total).numerator += (counts.*rule.total).numerator;
    }
    counts_.counted_days += counts.counted_days;
    counts_.gust_days += counts.gust_days;
    counts_.left_out_days += counts.left_out_days;
    for (const DayClimate& day : month.days) {
      if (temperatures_of(day)) {
        tn_sum_ += tenths_of(day.tn->value).numerator;
        tx_sum_ += tenths_of(day.tx->value).numerator;
        ++temperature_days_;
      }
      // A day short of readings still adds what its counter gave: rain adds
      // up, and what fell is not less for the hours left unobserved.
      if (day.rain) {
        rain_ += tenths_of(*day.rain).numerator;
        any_rain_ = true;
      }
    }
    widen(extremes_, month);
  }

  ClimateFigures figures() const {
    ClimateFigures figures;
    figures.counts = counts_;
    if (temperature_days_ > 0) {
      // Sums of 100 and 300 tenths over 2 days give means of 5.0 and 15.0, and 400 over 4, or
      // 10.0, for the temperature, all kept as exact fractions.
      figures.mean_tn = Tenths{tn_sum_, temperature_days_};
      figures.mean_tx = Tenths{tx_sum_, temperature_days_};
      figures.mean_temperature =
          Tenths{tn_sum_ + tx_sum_, 2 * temperature_days_};
    }
    // any_rain_ tells months measured at 0 from months with no rain figure, which stay empty.
    if (any_rain_) figures.rain = Tenths{rain_, 1};
    figures.extremes = extremes_;
    return figures;
  }

 private:
  ClimateCounts counts_;
  std::int64_t tn_sum_ = 0;
  std::int64_t tx_sum_ = 0;
  std::int64_t temperature_days_ = 0;
  std::int64_t rain_ = 0;
  bool any_rain_ = false;
  DayExtremes extremes_;
};

// Returns pointers into `months`, which must outlive them. Entries for the same month keep the
// order they were given in.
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

std::optional<Tenths> ranked_value(const ClimateFigures& figures, RankedBy by) {
  return by == RankedBy::rain ? figures.rain : figures.mean_temperature;
}

// Months' means summed exactly: their denominators, twice a month's counted
// days, have a least common multiple (below 10^27) beyond 64 bits.
using Wide = boost::multiprecision::cpp_int;

// Euclid's algorithm. For 0 and b it gives b, so a sum of 0 is reduced to 0 over 1.
Wide gcd_of(Wide a, Wide b) {
  if (a < 0) a = -a;
  while (b != 0) {
    const Wide rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

struct SumOfMeans {
  Wide numerator = 0;  // tenths
  Wide denominator = 1;
  int count = 0;

  void add(Tenths mean) {
    // Brings both fractions to their least common denominator: 1/6 and 1/4 have g = 2, so the
    // numerator is 1 * 2 + 1 * 3 = 5 and the denominator 6 * 2 = 12.
    const Wide g = gcd_of(denominator, mean.denominator);
    numerator = numerator * (mean.denominator / g) +
                Wide{mean.numerator} * (denominator / g);
    denominator *= mean.denominator / g;
    const Wide reduced = gcd_of(numerator, denominator);
    numerator /= reduced;
    denominator /= reduced;
    ++count;
  }
};

// `own` less the mean of `past`, to the tenth, half away from zero.
Tenths difference_of(Tenths own, const SumOfMeans& past) {
  // Both terms are put over one denominator and subtracted before the single rounding. `past` must
  // hold at least one mean, or that denominator is 0.
  const Wide denominator =
      Wide{own.denominator} * past.count * past.denominator;
  const Wide numerator = Wide{own.numerator} * past.count * past.denominator -
                         past.numerator * own.denominator;
  const Wide magnitude = numerator < 0 ? -numerator : numerator;
  // With own 101/2 and three past means adding up to 150, the difference is 3/6 of a tenth; twice
  // the remainder reaches the denominator, so it becomes 1. Working on the magnitude makes -3/6
  // become -1.
  const Wide rounded =
      magnitude / denominator + (2 * (magnitude % denominator) >= denominator);
  return {(numerator < 0 ? -rounded : rounded).convert_to<std::int64_t>(), 1};
}

bool earlier(const TiedDate& a, const TiedDate& b) {
  return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

// Crosses the ends of months and years, so that a run can go from 31 December to 1 January.
TiedDate next_day(TiedDate date) {
  if (date.day < days_in_month(date.year, date.month)) {
    ++date.day;
  } else if (date.month < 12) {
    date = {date.year, date.month + 1, 1};
  } else {
    date = {date.year + 1, 1, 1};
  }
  return date;
}

// The last day a place's value stands for: a run's last, a month's or a
// year's last.
TiedDate last_of(const TiedDate& date) {
  if (date.month == 0) return {date.year, 12, 31};
  if (date.day == 0) {
    return {date.year, date.month, days_in_month(date.year, date.month)};
  }
  return date;
}

struct RecordRule {
  bool highest;
  bool positive;  // a value of 0 is no record
};

// In the order of RecordKind.
constexpr RecordRule kRecordRules[] = {
    {.highest = true, .positive = false},   // highest temperature
    {.highest = false, .positive = false},  // lowest temperature
    {.highest = true, .positive = false},   // warmest night
    {.highest = false, .positive = false},  // coldest day
    {.highest = true, .positive = false},   // largest range
    {.highest = true, .positive = false},   // strongest gust
    {.highest = true, .positive = false},   // strongest mean wind
    {.highest = true, .positive = true},    // wettest day
    {.highest = true, .positive = true},    // rain rate
    {.highest = true, .positive = true},    // solar radiation
    {.highest = true, .positive = true},    // UV index
    {.highest = true, .positive = false},   // highest pressure
    {.highest = false, .positive = false},  // lowest pressure
    {.highest = true, .positive = true},    // wettest month
    {.highest = false, .positive = false},  // driest month
    {.highest = true, .positive = false},   // warmest month
    {.highest = false, .positive = false},  // coldest month
    {.highest = true, .positive = true},    // frost days
    {.highest = true, .positive = true},    // summer days
    {.highest = true, .positive = true},    // dry days in a row
    {.highest = true, .positive = true},    // rain days in a row
    {.highest = true, .positive = true},    // frost days in a row
    {.highest = true, .positive = false},   // warmest year
    {.highest = false, .positive = false},  // coldest year
    {.highest = true, .positive = true},    // wettest year
    {.highest = false, .positive = false},  // driest year
};
// Checks the number of rules, not their order: a rule out of place would still build and rank
// another record.
static_assert(std::size(kRecordRules) == kRecordKindCount);

// Every value offered for each record, in order of time, ranked at the end
// in one pass for the best values and one for their days.
class Podiums {
 public:
  // The key turns every record into a search for the lowest number: a highest of 31.2 gets -312,
  // ahead of -305, and a lowest of -5.4 gets -54. `until` is given for runs, as their last day.
  void offer(RecordKind kind, Tenths value, TiedDate date,
             std::optional<std::int64_t> instant = std::nullopt,
             int sector = -1, std::optional<TiedDate> until = std::nullopt) {
    const std::size_t k = static_cast<std::size_t>(kind);
    const std::int64_t shown = rounded_tenths(value);
    if (kRecordRules[k].positive && shown <= 0) return;
    offered_[k].push_back(
        {kRecordRules[k].highest ? -shown : shown,
         RecordPlace{
             DatedValue{
                 value, date.year, date.month, date.day, instant, sector, {}},
             until, false}});
  }

  ClimateRecords ranked(std::optional<TiedDate> latest) {
    // A year before the latest day observed, which is not recent itself.
    std::optional<TiedDate> since;
    // The result may be 29 February of a year that has none. It is only compared, so 28 February
    // still falls before it and 1 March after.
    if (latest) since = TiedDate{latest->year - 1, latest->month, latest->day};
    const auto recent = [&](const TiedDate& date) {
      return since && earlier(*since, last_of(date));
    };
    ClimateRecords records;
    for (std::size_t k = 0; k < kRecordKindCount; ++k) {
      // The best values shown, best first, then who holds and ties each,
      // in order of time.
      std::vector<std::int64_t> best;
      // Collects the distinct best keys in ascending order. With room for three, -312, -305, -312
      // and -320 leave -320, -312, -305; a value repeated takes one place, however many days
      // reached it.
      for (const Offered& offered : offered_[k]) {
        if (std::find(best.begin(), best.end(), offered.key) != best.end() ||
            (best.size() == kRecordPlaces && offered.key > best.back())) {
          continue;
        }
        best.insert(std::upper_bound(best.begin(), best.end(), offered.key),
                    offered.key);
        if (best.size() > kRecordPlaces) best.pop_back();
      }
      std::vector<std::optional<RecordPlace>> places(best.size());
      // Offers come in order of time, so the first with a key holds the place and later ones are
      // added as ties. A place is recent when its holder or one of its ties is.
      for (const Offered& offered : offered_[k]) {
        const auto at = std::find(best.begin(), best.end(), offered.key);
        if (at == best.end()) continue;
        std::optional<RecordPlace>& place =
            places[static_cast<std::size_t>(at - best.begin())];
        const DatedValue& value = offered.place.value;
        const TiedDate date{value.year, value.month, value.day};
        if (place) {
          place->value.tied.push_back(date);
        } else {
          place = offered.place;
        }
        place->recent |= recent(offered.place.until.value_or(date));
      }
      for (std::optional<RecordPlace>& place : places) {
        records.places[k].push_back(std::move(*place));
      }
    }
    return records;
  }

 private:
  struct Offered {
    std::int64_t key;  // the value shown, lowest best
    RecordPlace place;
  };
  std::array<std::vector<Offered>, kRecordKindCount> offered_;
};

// A reading shown without decimals, rounded once from the reading itself.
Tenths whole_units(double reading) { return {std::llround(reading) * 10, 1}; }

Tenths whole(int count) { return {std::int64_t{count} * 10, 1}; }

void offer_days(Podiums& podiums, const MonthClimate& month) {
  for (const DayClimate& day : month.days) {
    const TiedDate date{month.year, month.month, day.day};
    if (day.tx) {
      podiums.offer(RecordKind::kHighestTemperature, tenths_of(day.tx->value),
                    date, day.tx->instant);
    }
    if (day.tn) {
      podiums.offer(RecordKind::kLowestTemperature, tenths_of(day.tn->value),
                    date, day.tn->instant);
    }
    // A day short of readings may have missed its night or its afternoon.
    if (temperatures_of(day)) {
      const Tenths tn = tenths_of(day.tn->value);
      const Tenths tx = tenths_of(day.tx->value);
      podiums.offer(RecordKind::kWarmestNight, tn, date, day.tn->instant);
      podiums.offer(RecordKind::kColdestDay, tx, date, day.tx->instant);
      // Whole tenths on both sides: 4.1 to 19.6 gives 196 - 41 = 155.
      podiums.offer(RecordKind::kLargestRange, {tx.numerator - tn.numerator, 1},
                    date);
    }
    if (day.gust) {
      podiums.offer(RecordKind::kStrongestGust, tenths_of(day.gust->speed),
                    date, day.gust->instant, day.gust->sector);
    }
    if (day.wind_max) {
      podiums.offer(RecordKind::kStrongestWind, tenths_of(*day.wind_max), date);
    }
    if (day.rain) {
      podiums.offer(RecordKind::kWettestDay, tenths_of(*day.rain), date);
    }
    if (day.rain_rate_max) {
      podiums.offer(RecordKind::kHighestRainRate, tenths_of(*day.rain_rate_max),
                    date);
    }
    if (day.solar_max) {
      podiums.offer(RecordKind::kHighestSolar, whole_units(*day.solar_max),
                    date);
    }
    if (day.uv_max) {
      podiums.offer(RecordKind::kHighestUv, tenths_of(*day.uv_max), date);
    }
    if (day.pressure_max) {
      podiums.offer(RecordKind::kHighestPressure,
                    tenths_of(day.pressure_max->value), date,
                    day.pressure_max->instant);
    }
    if (day.pressure_min) {
      podiums.offer(RecordKind::kLowestPressure,
                    tenths_of(day.pressure_min->value), date,
                    day.pressure_min->instant);
    }
  }
}

void offer_month(Podiums& podiums, const MonthClimate& month,
                 std::optional<YearMonth> in_progress) {
  const ClimateFigures figures = figures_of(month);
  const TiedDate date{month.year, month.month, 0};
  // Part of a month could pass for the driest or the warmest, so unfinished or poorly observed
  // months are kept out of the wettest, driest, warmest and coldest.
  if (figures.rain && month_complete(month, in_progress, DayQuantity::kRain)) {
    podiums.offer(RecordKind::kWettestMonth, *figures.rain, date);
    podiums.offer(RecordKind::kDriestMonth, *figures.rain, date);
  }
  if (figures.mean_temperature &&
      month_complete(month, in_progress, DayQuantity::kTemperature)) {
    podiums.offer(RecordKind::kWarmestMonth, *figures.mean_temperature, date);
    podiums.offer(RecordKind::kColdestMonth, *figures.mean_temperature, date);
  }
  // A count of a month short of days is a floor: the days it has happened.
  podiums.offer(RecordKind::kMostFrostDays, whole(figures.counts.frost_days),
                date);
  podiums.offer(RecordKind::kMostSummerDays, whole(figures.counts.summer_days),
                date);
}

// The days in a row of one kind: a day missing or not counted ends them.
class Run {
 public:
  Run(RecordKind kind, Podiums& podiums) : kind_(kind), podiums_(podiums) {}

  void add(TiedDate date, bool in_run) {
    // A gap in the dates ends the run even when both days qualify: after 30 and 31 January, 2
    // February ends a run of 2 and starts another.
    if (length_ > 0 && (!in_run || date != next_day(last_))) end();
    if (!in_run) return;
    if (length_ == 0) first_ = date;
    last_ = date;
    ++length_;
  }

  // Offers the run and clears it; without a run it does nothing. It must be called after the last
  // day, or a run still going then would not be offered.
  void end() {
    if (length_ > 0) {
      podiums_.offer(kind_, whole(length_), first_, std::nullopt, -1, last_);
    }
    length_ = 0;
  }

 private:
  RecordKind kind_;
  Podiums& podiums_;
  TiedDate first_, last_;
  int length_ = 0;
};

// Needs the months in order of time and the days in order within them, since Run compares each
// date with the one before.
void offer_runs(Podiums& podiums, std::span<const MonthClimate* const> months) {
  Run dry(RecordKind::kLongestDryRun, podiums);
  Run wet(RecordKind::kLongestRainRun, podiums);
  Run frost(RecordKind::kLongestFrostRun, podiums);
  const CountRule& frost_rule = rule_of(&ClimateCounts::frost_days);
  for (const MonthClimate* month : months) {
    for (const DayClimate& day : month->days) {
      const TiedDate date{month->year, month->month, day.day};
      // As the rain days are counted: a short day's counter is a floor, so
      // a rain day by it is one; a dry day must have been watched through.
      const bool rain = day.rain && rain_day(*day.rain);
      wet.add(date, rain);
      // Three outcomes: rain extends the wet run, a watched day without it extends the dry one,
      // and a day with neither ends both.
      dry.add(date, day.rain && !rain && day_counts(day, DayQuantity::kRain));
      frost.add(date,
                temperatures_of(day) &&
                    counted_by(frost_rule, tenths_of(day.tn->value).numerator));
    }
  }
  dry.end();
  wet.end();
  frost.end();
}

// A year ranks when its twelve months are complete, with the figures the
// year page gives it.
void offer_years(Podiums& podiums, std::span<const MonthClimate* const> months,
                 std::optional<YearMonth> in_progress) {
  // Takes one year per turn: the inner loop moves i past its months, which sorting has put side by
  // side.
  for (std::size_t i = 0; i < months.size();) {
    const int year = months[i]->year;
    Tally tally;
    int rain_months = 0;
    int temperature_months = 0;
    int previous = 0;
    for (; i < months.size() && months[i]->year == year; ++i) {
      const MonthClimate& month = *months[i];
      tally.add(month);
      // A second entry for a month is not counted again, so 12 stands for twelve different months.
      if (month.month == std::exchange(previous, month.month)) continue;
      rain_months += month_complete(month, in_progress, DayQuantity::kRain);
      temperature_months +=
          month_complete(month, in_progress, DayQuantity::kTemperature);
    }
    const ClimateFigures figures = tally.figures();
    const TiedDate date{year, 0, 0};
    if (rain_months == 12 && figures.rain) {
      podiums.offer(RecordKind::kWettestYear, *figures.rain, date);
      podiums.offer(RecordKind::kDriestYear, *figures.rain, date);
    }
    if (temperature_months == 12 && figures.mean_temperature) {
      podiums.offer(RecordKind::kWarmestYear, *figures.mean_temperature, date);
      podiums.offer(RecordKind::kColdestYear, *figures.mean_temperature, date);
    }
  }
}

}  // namespace

bool valid_month(YearMonth key) {
  return key.year >= 1 && key.year <= 9999 && key.month >= 1 && key.month <= 12;
}

bool day_counts(const DayClimate& day, DayQuantity quantity) {
  return hours_count(day.hours_of(quantity), day.hours);
}

// Returns the day without the figures that cannot be true. A figure out of range is removed alone,
// so the rest of the day still serves.
DayClimate plausible(DayClimate day, YearMonth month) {
  const bool in_month = valid_month(month) && day.day >= 1 &&
                        day.day <= days_in_month(month.year, month.month);
  // The day's own length: 23 or 25 hours only when the clocks change.
  day.hours = in_month ? static_cast<int>((day_start(month, day.day + 1) -
                                           day_start(month, day.day)) /
                                          3600)
                       : std::clamp(day.hours, 23, 25);
  // The order matters: hours bounds hours_covered, which bounds hours_without. In a 24-hour day,
  // 26 hours covered become 24, and 30 without a quantity become 24 too.
  day.hours_covered = std::clamp(day.hours_covered, 0, day.hours);
  for (int& without : day.hours_without) {
    without = std::clamp(without, 0, day.hours_covered);
  }
  // With no real date there are no bounds to test instants against, so the day keeps its number
  // and hours and none of its readings.
  if (!in_month) {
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
  // Nothing tells which of the two is wrong, so both go.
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
  if (day.wind_max && !kGustRange.holds(*day.wind_max)) day.wind_max.reset();
  if (day.uv_max && *day.uv_max < 0) day.uv_max.reset();
  if (day.rain_rate_max && !kRainRateRange.holds(*day.rain_rate_max)) {
    day.rain_rate_max.reset();
  }
  if (day.gust) {
    if (!kGustRange.holds(day.gust->speed) ||
        !bounds.holds(day.gust->instant)) {
      day.gust.reset();
    } else if (day.gust->sector < -1 || day.gust->sector >= 16) {
      // The speed stays; a sector outside 0 to 15 is turned into -1, for no direction.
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

// Finds the rule by the member it counts into. A member that is in no rule gets the first rule, so
// pass one that kCountRules holds.
const CountRule& rule_of(int ClimateCounts::*count) {
  for (const CountRule& rule : kCountRules) {
    if (rule.count == count) return rule;
  }
  return kCountRules[0];
}

bool rain_day(double rain) {
  return counted_by(rule_of(&ClimateCounts::rain_days),
                    tenths_of(rain).numerator);
}

// Fills in the figures a day has, then applies the rules to them; a rule whose figure is empty
// counts nothing. Temperatures enter from days with enough hours, rain and gusts from all days
// that have them.
ClimateCounts counts_of(const MonthClimate& month) {
  ClimateCounts counts;
  int last_day = 0;
  for (const DayClimate& day : month.days) {
    last_day = std::max(last_day, day.day);
    counts.counted_days += day_counts(day, DayQuantity::kTemperature);
    // One slot per CountedFigure, whose values must stay below 4.
    std::optional<std::int64_t> figures[4];
    if (temperatures_of(day)) {
      const std::int64_t tn = tenths_of(day.tn->value).numerator;
      const std::int64_t tx = tenths_of(day.tx->value).numerator;
      figures[static_cast<int>(CountedFigure::kTn)] = tn;
      figures[static_cast<int>(CountedFigure::kTx)] = tx;
      // The sum of two values in tenths is their mean in twentieths: 41 + 196 = 237, or 11.85
      // degrees.
      for (const DegreeDayRule& rule : kDegreeDayRules) {
        (counts.*rule.total).numerator += degree_twentieths(rule, tn + tx);
      }
    }
    // A day short of readings holds at least the rain its counter gave and
    // the gust it saw: a day counted by those is one for sure.
    if (day.rain) {
      figures[static_cast<int>(CountedFigure::kRain)] =
          tenths_of(*day.rain).numerator;
    }
    if (day.gust) {
      figures[static_cast<int>(CountedFigure::kGust)] =
          tenths_of(day.gust->speed).numerator;
      ++counts.gust_days;
    }
    for (const CountRule& rule : kCountRules) {
      const auto& figure = figures[static_cast<int>(rule.figure)];
      if (figure) counts.*rule.count += counted_by(rule, *figure);
    }
  }
  // Counts from the 1st to the last day present: with 17 days counted and the 20th the last, 3 are
  // left out. Repeated days could make it negative, hence the floor of 0.
  counts.left_out_days = std::max(0, last_day - counts.counted_days);
  return counts;
}

ClimateFigures figures_of(const MonthClimate& month) {
  Tally tally;
  tally.add(month);
  return tally.figures();
}

// The third part takes what is left, 8 to 11 days. The month must be a real one.
std::array<Decade, 3> decades_of(YearMonth month) {
  return {Decade{1, 10}, Decade{11, 20},
          Decade{21, days_in_month(month.year, month.month)}};
}

ClimateFigures figures_of(const MonthClimate& month, Decade days) {
  MonthClimate part;
  part.year = month.year;
  part.month = month.month;
  for (const DayClimate& day : month.days) {
    if (day.day >= days.first && day.day <= days.last) {
      part.days.push_back(day);
    }
  }
  return figures_of(part);
}

// Months short of days count with what they have. Sorting makes the earliest day hold a tied
// extreme.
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
  // Marked by day number, so a day given twice counts once; the month's own length is then tested,
  // 28 or 29 days for February.
  std::array<bool, 31> counted{};
  for (const DayClimate& day : month.days) {
    if (day.day >= 1 && day.day <= length && day_counts(day, quantity)) {
      counted[static_cast<std::size_t>(day.day - 1)] = true;
    }
  }
  return days_complete(
      std::span<const bool>(counted).first(static_cast<std::size_t>(length)));
}

// Rests on the order of RecordKind, where the runs and the years come last. records_of leaves
// these out for a single calendar month.
bool across_months(RecordKind kind) {
  return kind >= RecordKind::kLongestDryRun;
}

std::optional<TiedDate> first_day_of(std::span<const MonthClimate> months) {
  std::optional<TiedDate> first;
  for (const MonthClimate& month : months) {
    for (const DayClimate& day : month.days) {
      const TiedDate date{month.year, month.month, day.day};
      if (!first || earlier(date, *first)) first = date;
    }
  }
  return first;
}

std::optional<TiedDate> last_day_of(std::span<const MonthClimate> months) {
  std::optional<TiedDate> last;
  for (const MonthClimate& month : months) {
    for (const DayClimate& day : month.days) {
      const TiedDate date{month.year, month.month, day.day};
      if (!last || earlier(*last, date)) last = date;
    }
  }
  return last;
}

// Offers months in order of time, which Podiums needs to name the first holder. With
// `calendar_month`, that month of each year is taken and the runs and years are left out, as its
// days do not follow one another.
ClimateRecords records_of(std::span<const MonthClimate> months,
                          std::optional<YearMonth> in_progress,
                          std::optional<int> calendar_month) {
  Podiums podiums;
  std::vector<const MonthClimate*> chosen;
  for (const MonthClimate* month : by_time(months)) {
    if (!calendar_month || month->month == *calendar_month) {
      chosen.push_back(month);
    }
  }
  for (const MonthClimate* month : chosen) {
    offer_days(podiums, *month);
    offer_month(podiums, *month, in_progress);
  }
  if (!calendar_month) {
    offer_runs(podiums, chosen);
    offer_years(podiums, chosen, in_progress);
  }
  // The latest day comes from all months, so that a July list judges what is recent by the same
  // day as the full one.
  return podiums.ranked(last_day_of(months));
}

// Compares the month with the same calendar month of the other years, on the tenths shown. Of 120,
// 95, 95 and 60, a 95 is 2 from the top, 2 from the bottom, and tied with 1.
std::optional<MonthRank> rank_of(YearMonth subject,
                                 std::span<const MonthClimate> months,
                                 RankedBy by,
                                 std::optional<YearMonth> in_progress) {
  std::optional<std::int64_t> own;
  std::vector<std::int64_t> values;
  for (const MonthClimate& month : months) {
    if (month.month != subject.month ||
        !month_complete(month, in_progress, ranked_quantity(by))) {
      continue;
    }
    const std::optional<Tenths> value = ranked_value(figures_of(month), by);
    if (!value) continue;
    values.push_back(rounded_tenths(*value));
    if (month.year == subject.year) own = values.back();
  }
  if (!own) return std::nullopt;
  MonthRank rank;
  rank.count = static_cast<int>(values.size());
  rank.from_top = 1;
  rank.from_bottom = 1;
  for (const std::int64_t value : values) {
    rank.from_top += value > *own;
    rank.from_bottom += value < *own;
    rank.tied += value == *own;
  }
  --rank.tied;  // itself
  return rank;
}

// Compares the month with earlier years alone, so a later year does not change its anomaly. The
// temperature gives a difference, summed as exact fractions; the rain gives a ratio: 60 against
// three years adding up to 150 is 60 / 50 = 1.2.
ClimateAnomaly anomaly_of(YearMonth subject,
                          std::span<const MonthClimate> months,
                          std::optional<YearMonth> in_progress) {
  ClimateAnomaly anomaly;
  const MonthClimate* own = nullptr;
  SumOfMeans temperatures;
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
      temperatures.add(*figures.mean_temperature);
    }
    if (figures.rain &&
        month_complete(month, in_progress, DayQuantity::kRain)) {
      rain_sum += value_of(*figures.rain);
      ++anomaly.rain_years;
    }
  }
  if (own == nullptr) return {};
  const ClimateFigures figures = figures_of(*own);
  if (figures.mean_temperature && temperatures.count > 0 &&
      month_complete(*own, in_progress, DayQuantity::kTemperature)) {
    anomaly.temperature_difference =
        difference_of(*figures.mean_temperature, temperatures);
    anomaly.temperature_years = temperatures.count;
  }
  // Past months all at 0 have no ratio. Without one, rain_years goes back to 0, so a number of
  // years never comes without its ratio.
  if (figures.rain && anomaly.rain_years > 0 && rain_sum > 0 &&
      month_complete(*own, in_progress, DayQuantity::kRain)) {
    anomaly.rain_ratio =
        value_of(*figures.rain) / (rain_sum / anomaly.rain_years);
  } else {
    anomaly.rain_years = 0;
  }
  return anomaly;
}

}  // namespace ventrelle::report
