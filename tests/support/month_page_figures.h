// The figures of a month's page read back from its HTML: the "En bref"
// cards, the climate section, the tableau climatologique and the daily
// table, and what the tableau's days make when added up to every digit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/shown_figures.h"

namespace ventrelle::test_support {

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
  std::int64_t tm_sum = 0, tm_count = 0, rain = 0, heating = 0;
  std::int64_t counted = 0, left_out = 0;
  std::vector<TableauDay> counted_days;
  std::optional<Decimal> lowest, highest, gust;
  When lowest_at, highest_at, gust_at;

  void add_day(const TableauDay& day, Month m);
  void add(const Totals& other);
  // As figures of `subject`, each count the pages show of it among them;
  // the mean of the days' (Tn + Tx) / 2 with `with_mean`.
  void derive(Figures& figures, const std::string& subject,
              bool with_mean) const;
};

std::vector<TableauDay> read_tableau(Figures& figures, Month m,
                                     const std::string& page);
void read_cards(Figures& figures, Month m, const std::string& page);
void read_climate_section(Figures& figures, Month m, const std::string& page);
void read_daily_tables(Figures& figures, Month m, const std::string& page);

}  // namespace ventrelle::test_support
