// What the tableau climatologique's days make when added up in exact
// tenths: the month's and the year's figures to every digit, against which
// each page's rounded figure is held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/shown_figures.h"

namespace ventrelle::test_support {

// The name of what the days make, in a failure beside the pages' names.
inline constexpr const char* kTableauDays = "jours du tableau";

// A day's figures from the tableau, exactly: readings are tenths.
struct TableauDay {
  int day = 0;
  bool counted = true;
  std::optional<Decimal> tn, tx, rain, gust;
  std::string tn_at, tx_at, gust_at;
};

// The figures the tableau's days make, to every digit: what the month's or
// the year's figures are, whatever page shows them.
struct Totals {
  std::int64_t tn_sum = 0, tn_count = 0, tx_sum = 0, tx_count = 0;
  std::int64_t tm_sum = 0, tm_count = 0, rain = 0, heating = 0, cooling = 0;
  std::int64_t counted = 0, left_out = 0;
  std::vector<TableauDay> counted_days, all_days;
  std::optional<Decimal> lowest, highest, gust;
  When lowest_at, highest_at, gust_at;

  void add_day(const TableauDay& day, Month m);
  void add(const Totals& other);
  // As figures of `subject`, each count the pages show of it among them;
  // the mean of the days' (Tn + Tx) / 2 with `with_mean`.
  void derive(Figures& figures, const std::string& subject,
              bool with_mean) const;
};

}  // namespace ventrelle::test_support
