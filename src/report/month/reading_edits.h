// Readings a month is read without, or with another value: those the quality
// checks reject and those the user corrects, decided before anything is drawn
// from the month, so that every page follows.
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

struct ReadingEdit {
  ReadingKey key;
  std::optional<double> value;  // the value read instead; none leaves it out
  bool corrected = false;       // the user's, which the pages mark so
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
