// The user's corrections of a month's readings, applied as the month is read,
// before the quality checks and before anything is drawn from it, so that
// every page follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ventrelle::report {

// One reading: a cell of the month's file, by its observation's time and its
// column in the file's layout.
struct ReadingKey {
  std::int64_t instant = 0;  // seconds since 1970-01-01 00:00 UTC
  std::size_t column = 0;
  friend auto operator<=>(const ReadingKey&, const ReadingKey&) = default;
};

// The user's word on a reading: leave it out, read another value in its
// place, or keep it as read though the checks would reject it.
struct ReadingEdit {
  enum class Action { kLeaveOut, kReplace, kKeep };
  ReadingKey key;
  Action action = Action::kLeaveOut;
  double value = 0;  // for kReplace
  friend bool operator==(const ReadingEdit&, const ReadingEdit&) = default;
};

// A day's rain given by the user (a manual gauge's), in place of its
// counter's.
struct DayRainEdit {
  int day = 0;  // of the month, from 1
  double rain = 0;
  friend bool operator==(const DayRainEdit&, const DayRainEdit&) = default;
};

struct MonthEdits {
  std::vector<ReadingEdit> readings;  // by key, one edit a key
  std::vector<DayRainEdit> day_rain;  // by day, one a day
  bool empty() const { return readings.empty() && day_rain.empty(); }
  friend bool operator==(const MonthEdits&, const MonthEdits&) = default;
};

}  // namespace ventrelle::report
