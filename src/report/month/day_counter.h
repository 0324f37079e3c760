// The amount of each day from a counter of the day's amount (the rain of the
// day), which the station restarts from zero at its own midnight: a few
// readings before or after the recorder's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ventrelle::report {

// A restart of the counter this near a midnight is that day's: a station
// whose clock is a reading or two off, or an hour when only one of the two
// keeps summer time.
inline constexpr std::int64_t kRestartWindow = 90 * 60;

// A fall to half the reading before or less is the counter starting again;
// a smaller one corrects that reading.
constexpr bool counter_restarts(double previous, double value) {
  return previous > 0 && value <= previous / 2;
}

struct CounterReading {
  std::int64_t instant = 0;
  double value = 0;
};

// A reading placed in the day it counts for, with that day's amount up to it.
struct CounterStep {
  std::int64_t instant = 0;
  std::size_t day = 0;  // 0-based
  double so_far = 0;
};

struct DayCounts {
  std::vector<CounterStep> steps;  // by time
  // Of each day that has a reading counting for it.
  std::vector<std::optional<double>> amounts;
};

// The counter restarts when it falls to half its reading before or less; a
// smaller fall corrects that reading. Readings after a midnight that still
// show the day before, up to the restart, count for that day; a restart
// shortly before a midnight starts the next. A restart at any other time
// (the station started again) keeps what the day had counted and adds what
// follows. Without a restart, a day after a counter at zero starts at once,
// after one at more once the window is past. Readings counting for the month
// before or after are left out. `midnights` are each day's and the next
// month's first.
DayCounts count_days(std::vector<CounterReading> readings,
                     const std::vector<std::int64_t>& midnights);

}  // namespace ventrelle::report
