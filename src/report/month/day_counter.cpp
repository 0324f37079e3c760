#include "report/month/day_counter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ventrelle::report {

namespace {

// The file's numbers have at most four decimals: a sum of two is rounded to
// the nearest such number, so that 0,6 + 0,4 is 1,0 and a rain day.
double decimal_sum(double a, double b) {
  return std::round((a + b) * 1e4) / 1e4;
}

class Walk {
 public:
  explicit Walk(const std::vector<std::int64_t>& midnights)
      : midnights_(midnights),
        days_(static_cast<std::ptrdiff_t>(midnights.size()) - 1) {
    counts_.amounts.resize(static_cast<std::size_t>(days_));
  }

  void take(const CounterReading& reading) {
    const bool restart =
        has_previous_ && counter_restarts(previous_, reading.value);
    if (!held_.empty()) {
      if (restart) {
        settle(held_day_ - 1);
        count(reading, held_day_, true);
        return;
      }
      if (day_of(reading.instant) == held_day_ &&
          reading.instant < midnight(held_day_) + kRestartWindow) {
        hold(reading);
        return;
      }
      settle(held_day_);
    }
    const std::ptrdiff_t day = day_of(reading.instant);
    if (day > day_) {
      // Readings just after midnight may still show the day before: held
      // until the counter starts again or the window is past.
      if (!restart && (!has_previous_ || previous_ > 0) &&
          reading.instant < midnight(day) + kRestartWindow) {
        held_day_ = day;
        hold(reading);
        return;
      }
      count(reading, day, true);
      return;
    }
    if (restart) {
      const std::ptrdiff_t next = day_ + 1;
      if (next <= days_ && midnight(next) - reading.instant <= kRestartWindow) {
        count(reading, next, true);
        return;
      }
      base_ = decimal_sum(base_, previous_);
    }
    count(reading, day_, false);
  }

  // Readings still held at the end are the day before's, as they would be
  // if the drop came next.
  DayCounts finish() {
    if (!held_.empty()) settle(held_day_ - 1);
    return std::move(counts_);
  }

 private:
  std::int64_t midnight(std::ptrdiff_t day) const {
    return midnights_[static_cast<std::size_t>(day)];
  }

  // The day holding `instant`, -1 before the month.
  std::ptrdiff_t day_of(std::int64_t instant) const {
    const auto after =
        std::upper_bound(midnights_.begin(), midnights_.end(), instant);
    return std::min<std::ptrdiff_t>(after - midnights_.begin() - 1, days_ - 1);
  }

  void hold(const CounterReading& reading) {
    held_.push_back(reading);
    has_previous_ = true;
    previous_ = reading.value;
  }

  void settle(std::ptrdiff_t day) {
    for (const CounterReading& reading : held_) count(reading, day, false);
    held_.clear();
  }

  void count(const CounterReading& reading, std::ptrdiff_t day, bool fresh) {
    if (fresh || day != day_) {
      day_ = day;
      base_ = 0;
    }
    has_previous_ = true;
    previous_ = reading.value;
    if (day < 0 || day >= days_) return;
    const double so_far = decimal_sum(base_, reading.value);
    counts_.steps.push_back(
        {reading.instant, static_cast<std::size_t>(day), so_far});
    counts_.amounts[static_cast<std::size_t>(day)] = so_far;
  }

  const std::vector<std::int64_t>& midnights_;
  const std::ptrdiff_t days_;
  DayCounts counts_;
  std::ptrdiff_t day_ = -1;  // the day the counter counts for
  double base_ = 0;          // the day's amount before the counter's restart
  bool has_previous_ = false;
  double previous_ = 0;
  std::vector<CounterReading> held_;
  std::ptrdiff_t held_day_ = 0;  // the day after the midnight held at
};

}  // namespace

DayCounts count_days(std::vector<CounterReading> readings,
                     const std::vector<std::int64_t>& midnights) {
  const auto earlier = [](const CounterReading& a, const CounterReading& b) {
    return a.instant < b.instant;
  };
  // A month's file is in order but for a clock set back: sorted only then.
  if (!std::is_sorted(readings.begin(), readings.end(), earlier)) {
    std::stable_sort(readings.begin(), readings.end(), earlier);
  }
  Walk walk(midnights);
  for (const CounterReading& reading : readings) walk.take(reading);
  return walk.finish();
}

}  // namespace ventrelle::report
