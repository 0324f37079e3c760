/*
 * Checks climate figures built from hand-made days: which days and months count, what they add up
 * to, which of them become records, ranks or anomalies, and whether a month survives being written
 * as text and read back. Small builders make the days and months, the tests pass them to the
 * climate functions, and the expected numbers were worked out from those builders, so changing a
 * builder's values shifts the results of several tests. Sums and means are compared as exact
 * fractions of tenths rather than as doubles. One set of sixteen months serves both the records
 * and the page that shows them, and one month full of awkward values serves the tests of the text
 * form and of the kept file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/station_time.h"
#include "report/climate/climate.h"
#include "report/climate/climate_file.h"
#include "report/climate/kept_climate.h"
#include "report/climate/rules_version.h"
#include "report/pages/records_page.h"
#include "support/climate_months.h"

namespace ventrelle::report {
namespace {

using test_support::at;

// Covers 24 hours but holds no reading at all, so it can be a counted day that gives nothing to a
// mean. Callers lower hours_covered to make a day fall short.
DayClimate full_day(int day) {
  DayClimate result;
  result.day = day;
  result.hours_covered = 24;
  return result;
}

// Tn is put at 05:00 and Tx at 15:00 of the given day, so both instants lie inside it, which the
// text form requires. The mean is the midpoint of the two, and a test that later changes tn or tx
// leaves that mean as it was.
DayClimate temperatures(int year, int month, int day, double tn, double tx) {
  DayClimate result = full_day(day);
  result.tn = DayReading{tn, at(year, month, day, 5)};
  result.tx = DayReading{tx, at(year, month, day, 15)};
  result.mean_temperature = (tn + tx) / 2;
  return result;
}

// The rule is on the hours missing, not on a fixed number covered, so the two days of the year
// when the clocks change get the same allowance. 19 hours count on a 23-hour day (4 missing) but
// not on a 24-hour one (5 missing), and a 25-hour day needs 21.
TEST(ClimateDays, DayCountsWithAtMostFourHoursMissing) {
  struct Case {
    int covered, hours;
    bool counts;
  } const cases[] = {{24, 24, true},  {20, 24, true},  {19, 24, false},
                     {19, 23, true},  {18, 23, false}, {21, 25, true},
                     {20, 25, false}, {0, 24, false}};
  for (const Case& c : cases) {
    DayClimate day = full_day(1);
    day.hours_covered = c.covered;
    day.hours = c.hours;
    EXPECT_EQ(day_counts(day, DayQuantity::kTemperature), c.counts)
        << c.covered << "/" << c.hours;
  }
}

// January 2026, counted by hand. Boundaries sit exactly on the thresholds;
// day 8 lacks five hours and day 10 has no observation: both are left out of
// the counts, and day 8's readings still stand as extremes.
MonthClimate january() {
  MonthClimate month;
  month.year = 2026;
  month.month = 1;
  auto day = [&](int d, double tn, double tx) {
    return temperatures(2026, 1, d, tn, tx);
  };
  // Day 10 is absent, so an index is the day less one up to day 9 and the last element, index 9,
  // is day 11. The assignments below go by index: days[7] is day 8 and days[8] is day 9.
  month.days = {day(1, 0, 0),   day(2, -0.1, 0.1),  day(3, 0.1, 25),
                day(4, 20, 30), day(5, 19.9, 24.9), full_day(6),
                full_day(7),    day(8, -5, 2),      day(9, 10, 16),
                day(11, 5, 7)};
  month.days[0].rain = 0;
  month.days[5].rain = 1;
  month.days[6].rain = 0.9;
  month.days[7].rain = 12.4;
  // Five hours short, one more than allowed. Day 9 on the next line, with 20 hours, is exactly
  // four short and still counts.
  month.days[7].hours_covered = 19;
  month.days[8].hours_covered = 20;
  return month;
}

TEST(ClimateCounts, FrenchCountsOfAMonthCountedByHand) {
  // Days 1 to 7, 9 and 11 are the nine counted days, though days 6 and 7 have no temperatures and
  // so add nothing to the temperature counts or the degree days. A day missing before the last
  // observed one is left out, while the days after it, here 12 to 31, are not held against the
  // month.
  const ClimateCounts counts = counts_of(january());
  EXPECT_EQ(counts.frost_days, 2);       // Tn 0 and -0.1
  EXPECT_EQ(counts.ice_days, 1);         // Tx 0
  EXPECT_EQ(counts.summer_days, 2);      // Tx 25 and 30, not 24.9
  EXPECT_EQ(counts.hot_days, 1);         // Tx 30
  EXPECT_EQ(counts.tropical_nights, 1);  // Tn 20, not 19.9
  // 1 mm, not 0.9; day 8, short of readings, still gave its 12.4 mm.
  EXPECT_EQ(counts.rain_days, 2);
  // 18 + 18 + (18 - 12.55) + 0 + 0 + (18 - 13) + (18 - 6), in twentieths.
  EXPECT_EQ(counts.heating_degree_days, (Tenths{1169, 2}));
  EXPECT_EQ(counts.counted_days, 9);
  EXPECT_EQ(counts.left_out_days, 2);  // days 8 and 10; not 12 to 31
}

TEST(ClimateFigures, MeansOverCountedDaysExtremesOverAll) {
  const ClimateFigures figures = figures_of(january());
  ASSERT_TRUE(figures.mean_tn && figures.mean_tx && figures.mean_temperature);
  // Tenths holds a number of tenths and a divisor. The seven counted days with a Tn add up to 0 -
  // 0.1 + 0.1 + 20 + 19.9 + 10 + 5 = 54.9, hence 549 over 7. The mean temperature takes both sums
  // over twice the days: (549 + 1030) / 14.
  EXPECT_EQ(*figures.mean_tn, (Tenths{549, 7}));
  EXPECT_EQ(*figures.mean_tx, (Tenths{1030, 7}));
  EXPECT_EQ(*figures.mean_temperature, (Tenths{1579, 14}));
  // Every day's, day 8's 12.4 mm too: what its counter gave fell.
  ASSERT_TRUE(figures.rain);
  // 0 + 1 + 0.9 + 12.4 mm. The short day is in this sum although it is in neither of the
  // temperature means.
  EXPECT_EQ(*figures.rain, (Tenths{143, 1}));
  const DayExtremes& e = figures.extremes;
  ASSERT_TRUE(e.lowest_temperature && e.highest_temperature && e.wettest_day);
  // Day 8 is left out of the means, yet its -5 °C is the lowest of the month. After the date come
  // the instant of the reading, then the sector of a gust, -1 where the value is not a gust, then
  // the dates tied with it.
  EXPECT_EQ(*e.lowest_temperature,
            (DatedValue{{-50, 1}, 2026, 1, 8, at(2026, 1, 8, 5), -1, {}}));
  EXPECT_EQ(*e.highest_temperature,
            (DatedValue{{300, 1}, 2026, 1, 4, at(2026, 1, 4, 15), -1, {}}));
  // A day's rain is a total and not one reading, so the value has a date and no instant.
  EXPECT_EQ(*e.wettest_day,
            (DatedValue{{124, 1}, 2026, 1, 8, std::nullopt, -1, {}}));
  EXPECT_FALSE(e.strongest_gust);
  EXPECT_FALSE(e.lowest_pressure);

  // Without days there is no mean and no rain total, which is different from a total of 0 mm.
  const ClimateFigures none = figures_of(MonthClimate{2026, 2, {}, {}, {}});
  EXPECT_FALSE(none.mean_temperature || none.rain);
}

// A whole month of the same day, with all its rain on the 1st.
MonthClimate whole_month(int year, int month, double tn, double tx,
                         double rain) {
  MonthClimate result;
  result.year = year;
  result.month = month;
  // The days run from the 1st to the last without a hole, so day d is at index d - 1. Tests rely
  // on this when they reach into the vector.
  for (int d = 1; d <= days_in_month(year, month); ++d) {
    result.days.push_back(temperatures(year, month, d, tn, tx));
    result.days.back().rain = d == 1 ? rain : 0;
  }
  return result;
}

// Each count of edge_february, by hand: a day at its threshold counts, a
// tenth short of it does not.
TEST(ClimateCounts, EachThresholdCountsTheDayOnIt) {
  // The pointer to member lets one table name the count it checks, so adding a threshold means
  // adding a row and not another block of assertions.
  struct Case {
    int ClimateCounts::*count;
    int days;
    const char* which;
  } const cases[] = {
      {&ClimateCounts::frost_days, 4, "Tn -5, -4.9, -10, -9.9"},
      {&ClimateCounts::hard_frost_days, 3, "Tn -5, -10, -9.9; not -4.9"},
      {&ClimateCounts::severe_frost_days, 1, "Tn -10; not -9.9"},
      {&ClimateCounts::ice_days, 1, "Tx -2; not 0.1"},
      {&ClimateCounts::summer_days, 2, "Tx 35, 34.9"},
      {&ClimateCounts::hot_days, 2, "Tx 35, 34.9"},
      {&ClimateCounts::very_hot_days, 1, "Tx 35; not 34.9"},
      {&ClimateCounts::tropical_nights, 1, "Tn 20; not 15"},
      {&ClimateCounts::rain_days, 4, "5, 4.9, 10, 9.9 mm"},
      {&ClimateCounts::rain_5mm_days, 3, "5, 10, 9.9 mm; not 4.9"},
      {&ClimateCounts::rain_10mm_days, 1, "10 mm; not 9.9"},
      {&ClimateCounts::strong_gust_days, 3, "58, 100, 99.9 km/h; not 57.9"},
      {&ClimateCounts::storm_gust_days, 1, "100 km/h; not 99.9"},
  };
  const ClimateCounts counts = counts_of(test_support::edge_february());
  for (const Case& c : cases) {
    EXPECT_EQ(counts.*c.count, c.days) << c.which;
  }
  EXPECT_EQ(counts.gust_days, 28);
  // Heating: 26 days under 18 °C, 380 + 379 + 480 + 458 + 22 x 260
  // twentieths; cooling: the 13th's 27,5 °C and the 14th's 24,95 °C, 190 +
  // 139. Both exact, halves shown as 370,9 and 16,5.
  EXPECT_EQ(counts.heating_degree_days, (Tenths{7417, 2}));
  EXPECT_EQ(counts.cooling_degree_days, (Tenths{329, 2}));
  // A year adds them up.
  MonthClimate march = whole_month(2026, 3, 20, 30, 0);
  // The span of months goes in with the year wanted. The whole March has Tn 20 and Tx 30 on its 31
  // days and no gust, so it adds to the warm counts below and leaves the gust counts as February
  // gave them.
  const ClimateFigures year =
      year_figures(std::vector{test_support::edge_february(), march}, 2026);
  // March's mean is 25 °C, 7 degrees above the base of 18, which is 70 tenths or 140 twentieths a
  // day. Over 31 days that is 4340, added to February's 329 before the division by 2.
  EXPECT_EQ(year.counts.cooling_degree_days, (Tenths{329 + 31 * 140, 2}));
  EXPECT_EQ(year.counts.summer_days, 2 + 31);
  EXPECT_EQ(year.counts.strong_gust_days, 3);
  EXPECT_EQ(year.counts.gust_days, 28);
}

// Days 1 to 10, 11 to 20 and 21 to the month's last, whatever its length.
TEST(ClimateFigures, DecadesEndOnTheMonthsLastDay) {
  struct Case {
    YearMonth month;
    int last;
  } const cases[] = {
      {{2026, 2}, 28}, {{2024, 2}, 29}, {{2026, 4}, 30}, {{2026, 7}, 31}};
  for (const Case& c : cases) {
    // The first two decades are fixed and the third takes what is left, from 8 days in February
    // 2026 to 11 in July. Dividing by 10 throughout would get its means wrong.
    const auto decades = decades_of(c.month);
    EXPECT_EQ(decades[0].first, 1);
    EXPECT_EQ(decades[0].last, 10);
    EXPECT_EQ(decades[1].first, 11);
    EXPECT_EQ(decades[1].last, 20);
    EXPECT_EQ(decades[2].first, 21);
    EXPECT_EQ(decades[2].last, c.last) << c.month.month;
  }
  const MonthClimate february = test_support::edge_february();
  struct Figures {
    Tenths tn, tx, rain;
  } const expected[] = {
      {{-178, 10}, {521, 10}, {298, 1}},  // the cold days, the rain days
      {{510, 10}, {1339, 10}, {5, 1}},    // the hot days, the 20th's rain
      {{160, 8}, {640, 8}, {2, 1}},       // the 21st's rain
  };
  const auto decades = decades_of({2026, 2});
  for (std::size_t i = 0; i < decades.size(); ++i) {
    // Given a decade, figures_of takes into account the days in that range alone. In February 2026
    // the third has eight days, so its Tn of 160 tenths over 8 is a mean of 2.0 °C.
    const ClimateFigures figures = figures_of(february, decades[i]);
    EXPECT_EQ(figures.mean_tn, expected[i].tn) << i;
    EXPECT_EQ(figures.mean_tx, expected[i].tx) << i;
    EXPECT_EQ(figures.rain, expected[i].rain) << i;
  }
}

TEST(ClimateFigures, YearSumsItsMonthsOnly) {
  MonthClimate march = whole_month(2026, 3, 2, 10, 30);
  march.days[3].gust = DayGust{90, at(2026, 3, 4, 12), 11};
  // The months are out of order on purpose, and December 2025 is colder and wetter than the
  // others. If the year were not checked, its -9 °C would replace January's -5 as the lowest and
  // its 100 mm would enter the total.
  const std::vector<MonthClimate> months = {whole_month(2026, 2, -2, 4, 40),
                                            march, january(),
                                            whole_month(2025, 12, -9, -1, 100)};
  const ClimateFigures year = year_figures(months, 2026);
  // January's two, all 28 days of a February with Tn -2, and none from a March with Tn 2.
  EXPECT_EQ(year.counts.frost_days, 2 + 28 + 0);
  EXPECT_EQ(year.counts.ice_days, 1);
  EXPECT_EQ(year.counts.counted_days, 9 + 28 + 31);
  EXPECT_EQ(year.counts.left_out_days, 2);
  // February's mean of 1 °C is 17 degrees below 18 and March's of 6 °C is 12 below. A degree is 10
  // tenths, and the shared divisor of 2 doubles that, so the degrees are multiplied by 20 to join
  // January's 1169.
  EXPECT_EQ(year.counts.heating_degree_days,
            (Tenths{1169 + 2 * 10 * (28 * 17 + 31 * 12), 2}));
  EXPECT_EQ(*year.rain, (Tenths{143 + 400 + 300, 1}));
  // Over the 7 + 28 + 31 days with Tn and Tx, not a mean of the months.
  EXPECT_EQ(*year.mean_tn, (Tenths{549 - 20 * 28 + 20 * 31, 66}));
  EXPECT_EQ(year.extremes.lowest_temperature->value, tenths_of(-5));
  EXPECT_EQ(*year.extremes.strongest_gust,
            (DatedValue{{900, 1}, 2026, 3, 4, at(2026, 3, 4, 12), 11, {}}));
}

// Two limits apply together. Six scattered days fail the first, while the four days 28 to 31 stay
// within five and fail the second, being a run of four.
TEST(ClimateMonths, CompleteWithFiveDaysMissingAtMostThreeInARow) {
  struct Case {
    std::vector<int> missing;
    bool complete;
  } const cases[] = {
      {{}, true},
      {{2, 4, 6, 8, 10}, true},
      {{2, 4, 6, 8, 10, 12}, false},
      {{29, 30, 31}, true},
      {{28, 29, 30, 31}, false},
      {{1, 2, 3, 10, 11}, true},
  };
  for (const Case& c : cases) {
    MonthClimate month = whole_month(2025, 7, 15, 25, 10);
    for (const int d : c.missing) {
      // A day without observations and a day with too few miss alike.
      month.days[static_cast<std::size_t>(d - 1)].hours_covered = d % 2 ? 0 : 3;
    }
    EXPECT_EQ(month_complete(month, std::nullopt, DayQuantity::kTemperature),
              c.complete)
        << testing::PrintToString(c.missing);
  }
  const MonthClimate july = whole_month(2025, 7, 15, 25, 10);
  // The second argument is the month in progress. Even with all its days covered, that month is
  // not complete, and the same July becomes complete once August is the one in progress.
  EXPECT_FALSE(
      month_complete(july, YearMonth{2025, 7}, DayQuantity::kTemperature));
  EXPECT_TRUE(
      month_complete(july, YearMonth{2025, 8}, DayQuantity::kTemperature));
}

// Five complete Julys, ties on 80 mm and on 22 °C, and a July in progress
// that would beat them all.
std::vector<MonthClimate> julys() {
  // The 2023 month comes before 2021 so that a tie settled by position in the vector would give
  // another answer than one settled by date. The means are 19, 20, 22, 22 and 21 °C for the
  // complete Julys, and 32 °C for the one in progress. January 2024 is there to win or lose when
  // all months are compared and to stay out when only July is asked for.
  return {whole_month(2023, 7, 14, 24, 80),  // 19 °C
          whole_month(2021, 7, 15, 25, 50),  // 20 °C
          whole_month(2022, 7, 17, 27, 80),  // 22 °C
          whole_month(2024, 7, 17, 27, 20),  // 22 °C
          whole_month(2025, 7, 16, 26, 110), whole_month(2026, 7, 25, 39, 300),
          whole_month(2024, 1, -15, -5, 150)};
}

constexpr YearMonth kInProgress{2026, 7};

// The holder of a record's first place.
const DatedValue& first_of(const ClimateRecords& records, RecordKind kind) {
  // Static, because the function returns a reference and a local object would be gone by then. A
  // kind without a place gives this empty value rather than an index into an empty vector.
  // Otherwise the reference points into the records, which must outlive its use.
  static const DatedValue kNone;
  const std::vector<RecordPlace>& places = records.of(kind);
  return places.empty() ? kNone : places[0].value;
}

TEST(ClimateRecords, AllTimeAndOfACalendarMonth) {
  std::vector<MonthClimate> months = julys();
  // Index 0 is July 2023 and index 1 July 2021, so the two equal gusts fall on 10 July 2023 and 3
  // July 2021. The earlier date must hold the place with its own instant and sector, and the later
  // one be listed as tied, though it comes first in the vector.
  months[0].days[9].gust = DayGust{80, at(2023, 7, 10, 16), 4};
  months[1].days[2].gust = DayGust{80, at(2021, 7, 3, 16), 8};

  using enum RecordKind;
  const ClimateRecords july = records_of(months, kInProgress, 7);
  // The July in progress already has 300 mm, but a month's total or mean competes only when the
  // month is complete, so 2025 holds the record with 110 mm.
  EXPECT_EQ(first_of(july, kWettestMonth).value, tenths_of(110));
  EXPECT_EQ(first_of(july, kWettestMonth).year, 2025);
  EXPECT_EQ(first_of(july, kDriestMonth).year, 2024);
  // A record held by a whole month has 0 for its day.
  EXPECT_EQ(first_of(july, kDriestMonth).day, 0);
  // Tied with 2024: the earliest.
  EXPECT_EQ(first_of(july, kWarmestMonth).year, 2022);
  EXPECT_EQ(first_of(july, kWarmestMonth).tied,
            (std::vector<TiedDate>{{2024, 7, 0}}));
  EXPECT_TRUE(first_of(july, kColdestMonth).tied.empty());
  EXPECT_EQ(first_of(july, kColdestMonth).year, 2023);
  // Readings of the month in progress are records all the same.
  EXPECT_EQ(first_of(july, kHighestTemperature).value, tenths_of(39));
  EXPECT_EQ(first_of(july, kHighestTemperature).year, 2026);
  EXPECT_EQ(first_of(july, kLowestTemperature).value, tenths_of(14));
  EXPECT_EQ(first_of(july, kStrongestGust),
            (DatedValue{
                {800, 1}, 2021, 7, 3, at(2021, 7, 3, 16), 8, {{2023, 7, 10}}}));
  // The 300 mm all fell on 1 July 2026. A single day of the month in progress may hold a day's
  // record although its month may not hold a month's.
  EXPECT_EQ(first_of(july, kWettestDay).value, tenths_of(300));

  const ClimateRecords all = records_of(months, kInProgress);
  // With no calendar month given, January 2024 joins in: its 150 mm beat the 110 mm of July 2025,
  // and its -15 °C become the lowest reading.
  EXPECT_EQ(first_of(all, kWettestMonth).value, tenths_of(150));
  EXPECT_EQ(first_of(all, kWettestMonth).month, 1);
  EXPECT_EQ(first_of(all, kColdestMonth).month, 1);
  EXPECT_EQ(first_of(all, kLowestTemperature).value, tenths_of(-15));

  // A calendar month without data gives empty lists for its kinds, not places filled with zeros.
  const ClimateRecords august = records_of(months, kInProgress, 8);
  EXPECT_TRUE(august.of(kWettestMonth).empty() &&
              august.of(kHighestTemperature).empty());
}

// Whole days of 5 to 15 °C without rain, from `from` to the month's end.
MonthClimate plain_month(int year, int month, int from = 1) {
  MonthClimate result;
  result.year = year;
  result.month = month;
  for (int d = from; d <= days_in_month(year, month); ++d) {
    // Rain is set to 0 and not left unset: a day must be known to be dry to take part in a dry
    // run.
    DayClimate day = temperatures(year, month, d, 5, 15);
    day.rain = 0;
    result.days.push_back(day);
  }
  return result;
}

DayClimate& day_at(std::vector<MonthClimate>& months, int year, int month,
                   int day) {
  for (MonthClimate& m : months) {
    if (m.year != year || m.month != month) continue;
    for (DayClimate& d : m.days) {
      if (d.day == day) return d;
    }
  }
  // FAIL and ASSERT cannot be used in a function that returns a value, so a wrong date is recorded
  // as a failure and the first day is returned to let the test go on. The vector must therefore
  // hold at least one month with a day.
  ADD_FAILURE() << year << '-' << month << '-' << day;
  return months[0].days[0];
}

// From 14 December 2023 to 10 March 2025: one whole year between two
// partial ones, with the records set by hand.
std::vector<MonthClimate> three_years() {
  // Index 0 is December 2023, so the months of 2024 stand at their own number: months[4] further
  // down is April.
  std::vector<MonthClimate> months = {plain_month(2023, 12, 14)};
  for (int m = 1; m <= 12; ++m) months.push_back(plain_month(2024, m));
  for (int m = 1; m <= 3; ++m) months.push_back(plain_month(2025, m));
  // Cuts March 2025 after the 10th, which makes this the last day observed. Which places are
  // recent is reckoned back from it.
  months.back().days.resize(10);
  // The return type must be written out. Without it the lambda would return a copy and the changes
  // below would be lost.
  const auto day = [&](int y, int m, int d) -> DayClimate& {
    return day_at(months, y, m, d);
  };
  const auto rain = [&](int y, int m, int d, double mm) {
    day(y, m, d).rain = mm;
  };
  // Hottest afternoons: two show 35,0, the later one tied.
  day(2024, 7, 10).tx->value = 35;
  // 35.04 is shown as 35.0, and values are compared as shown, so this day ties with 10 July
  // instead of beating it.
  day(2024, 8, 1).tx->value = 35.04;
  day(2024, 6, 20).tx->value = 34;
  day(2024, 5, 5).tx->value = 33;
  // A warm night on a day of 10 hours is no record of the nights.
  day(2024, 7, 11).tn->value = 24;
  day(2024, 7, 11).hours_covered = 10;
  day(2024, 7, 12).tn->value = 21;
  day(2024, 7, 13).tn->value = 20;
  // Rain days across a month's end, then three, then two beyond a day
  // missing; the wettest day before the year recent.
  for (const int d : {30, 31}) rain(2024, 1, d, 5);
  // Exactly 1 mm is enough for a rain day. These two continue the run from 30 January, making four
  // days over the month's end.
  for (const int d : {1, 2}) rain(2024, 2, d, 1);
  for (const int d : {1, 2, 3}) rain(2024, 3, d, 30);
  // Day 13 is erased just below, so the five wet days become a run of three and a run of two: a
  // day without data ends a run even when both its neighbours had rain.
  for (const int d : {10, 11, 12, 14, 15}) rain(2024, 4, d, 2);
  std::erase_if(months[4].days,
                [](const DayClimate& d) { return d.day == 13; });
  // A short day's 0,4 mm is not watched enough to be dry.
  rain(2024, 9, 10, 0.4);
  // The rain of 0.4 mm would not make a rain day, but with 12 hours covered the day cannot be
  // called dry either. It splits the dry spell in two, from 12 July to 9 September and from 11
  // September on.
  day(2024, 9, 10).hours_covered = 12;
  // Frost days across the year's end; 0,0 °C is frost too.
  for (const int d : {30, 31}) day(2024, 12, d).tn->value = -2;
  // Joins 30 and 31 December into a run of three that belongs to no single year. The day at 0 °C
  // four days later is a run of its own.
  day(2025, 1, 1).tn->value = -2;
  day(2025, 1, 5).tn->value = 0;
  // Solar radiation rounded once from the reading: 900,46 shows 900.
  day(2024, 6, 1).solar_max = 900.46;
  // Must tie with the 900.46 of the day before. Rounding that one to tenths first, 900.5, and then
  // to a whole number would give 901 and break the tie.
  day(2024, 6, 2).solar_max = 900;
  day(2024, 6, 3).solar_max = 850;
  day(2025, 3, 9).rain_rate_max = 42.4;
  day(2024, 2, 1).rain_rate_max = 0;
  day(2024, 10, 1).wind_max = 30;
  // A highest value of 0 is no record, as with the rain rate of 0 on 1 February, so the UV index
  // has no place at all.
  day(2024, 10, 2).uv_max = 0;
  return months;
}

// "350 10/07/2024=01/08/2024 récent", a place a line.
std::string places_text(const std::vector<RecordPlace>& places) {
  // Values are printed in tenths whatever their unit, so a run of four days reads 40 and 900 W/m²
  // reads 9000. A month's record shows day 00 and a year's shows 00/00, the date parts that do not
  // apply being 0.
  std::string out;
  const auto date = [](const TiedDate& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.day, d.month, d.year);
    return std::string(text);
  };
  for (const RecordPlace& place : places) {
    const DatedValue& v = place.value;
    out += std::to_string(rounded_tenths(v.value)) + ' ' +
           date({v.year, v.month, v.day});
    if (place.until) out += '-' + date(*place.until);
    for (const TiedDate& tie : v.tied) out += '=' + date(tie);
    if (place.recent) out += " récent";
    out += '\n';
  }
  return out;
}

TEST(ClimateRecords, TopThreeOfEachKindCountedByHand) {
  using enum RecordKind;
  struct Case {
    RecordKind kind;
    const char* places;
  } const cases[] = {
      {kHighestTemperature,
       "350 10/07/2024=01/08/2024 récent\n340 20/06/2024 récent\n"
       "330 05/05/2024 récent\n"},
      // The night of 24 °C had too few readings.
      {
          kWarmestNight,
          "210 12/07/2024 récent\n200 13/07/2024 récent\n"
          "50 14/12/2023=",  // and every other day: only the start is checked
      },
      {kLongestRainRun,
       "40 30/01/2024-02/02/2024\n"
       "30 01/03/2024-03/03/2024=10/04/2024 récent\n"
       "20 14/04/2024-15/04/2024 récent\n"},
      {kLongestFrostRun,
       "30 30/12/2024-01/01/2025 récent\n10 05/01/2025-05/01/2025 récent\n"},
      {
          kWettestDay,
          "300 01/03/2024=02/03/2024=03/03/2024\n"
          "50 30/01/2024=31/01/2024\n20 10/04/2024",
      },
      {kHighestSolar,
       "9000 01/06/2024=02/06/2024 récent\n"
       "8500 03/06/2024 récent\n"},
      {kHighestRainRate, "424 09/03/2025 récent\n"},
      {kStrongestWind, "300 01/10/2024 récent\n"},
      {kHighestUv, ""},  // 0 is no record
      {kMostFrostDays, "20 00/12/2024=00/01/2025 récent\n"},
      {kMostSummerDays,
       "10 00/05/2024=00/06/2024=00/07/2024=00/08/2024 récent\n"},
      // 2024 is the only whole year.
      {kWarmestYear, "101 00/00/2024 récent\n"},
      {kDriestYear, "1124 00/00/2024 récent\n"},
      // The short days of 11 July and of 0,4 mm end a dry run.
      {kLongestDryRun,
       "1810 11/09/2024-10/03/2025 récent\n"
       "860 16/04/2024-10/07/2024 récent\n"
       "600 12/07/2024-09/09/2024 récent\n"},
  };
  // The year's mean of 10.1 °C shows that it comes from Tn and Tx, since the days' own means were
  // left at 10. The changes to Tn and Tx add up to about 94 degrees over 363 counted days, and 94
  // / 726 is 0.13. The year's 112.4 mm are 10 in January, 2 in February, 90 in March, 10 in April
  // and 0.4 in September.
  const ClimateRecords records = records_of(three_years(), std::nullopt);
  for (const Case& c : cases) {
    const std::string shown = places_text(records.of(c.kind));
    // Comparing the start alone lets a case stop early. The third warmest night is shared by all
    // the plain nights of 5 °C, too many to list.
    EXPECT_TRUE(shown.starts_with(c.places))
        << static_cast<int>(c.kind) << ":\n"
        << shown;
  }
  EXPECT_EQ(first_day_of(three_years()), (TiedDate{2023, 12, 14}));

  // A month without rain is the driest, and holds no rain record.
  const MonthClimate dry = plain_month(2024, 2);
  // The braces make a span of one month from its address and a count, without building a vector.
  const ClimateRecords february = records_of({&dry, 1}, std::nullopt);
  EXPECT_TRUE(february.of(kWettestDay).empty() &&
              february.of(kWettestMonth).empty() &&
              february.of(kLongestRainRun).empty());
  // A place in February 2024 is recent here and a rain record of early March 2024 was not above:
  // recent is measured from the last day of the months given, not from today's date.
  EXPECT_EQ(places_text(february.of(kDriestMonth)), "0 00/02/2024 récent\n");
  EXPECT_EQ(places_text(february.of(kLongestDryRun)),
            "290 01/02/2024-29/02/2024 récent\n");
  // The runs and the years are not those of a calendar month.
  EXPECT_TRUE(
      records_of(three_years(), std::nullopt, 1).of(kLongestRainRun).empty());
}

TEST(RecordsPage, TopThreeRunsAndYearsOfHandMadeMonths) {
  const std::vector<MonthClimate> months = three_years();
  const std::string page = compose_records_page(months, std::nullopt, "1");
  const std::string recent = " <span class=\"recent\">(récent)</span>";
  // Cuts the first row with this label out of the page, so a case cannot be satisfied by text from
  // another row. A missing row gives a text that names the label, which then appears in the
  // failure message.
  const auto row = [&](const std::string& label) {
    const std::size_t start = page.find("<tr><th>" + label + "</th>");
    if (start == std::string::npos) return "no row " + label;
    return page.substr(start, page.find("</tr>", start) - start);
  };
  struct Case {
    const char* label;
    std::string cells;
  } const cases[] = {
      {"Température la plus haute",
       "<td>35,0\u00A0°C</td><td><a href=\"WLL_2024-07.html\">10/07/2024 à "
       "15:00</a>, à égalité avec le <a href=\"WLL_2024-08.html\">01/08/2024"
       "</a>" +
           recent +
           "</td><td>34,0\u00A0°C<br><a href=\"WLL_2024-06.html\">20/06/2024 "
           "à 15:00</a>" +
           recent + "</td><td>33,0\u00A0°C<br>"},
      {"Plus longue série de jours de pluie",
       "<td>4 jours</td><td>du <a href=\"WLL_2024-01.html\">30/01/2024</a> "
       "au <a href=\"WLL_2024-02.html\">02/02/2024</a></td><td>3 jours<br>du "
       "<a href=\"WLL_2024-03.html\">01/03/2024</a> au <a "
       "href=\"WLL_2024-03.html\">03/03/2024</a>, à égalité avec celle du <a "
       "href=\"WLL_2024-04.html\">10/04/2024</a>" +
           recent + "</td><td>2 jours<br>"},
      {"Plus longue série de jours de gel",
       "</td><td>1 jour<br><a href=\"WLL_2025-01.html\">05/01/2025</a>" +
           recent + "</td><td></td>"},
      {"Rayonnement solaire le plus fort",
       "<td>900\u00A0W/m²</td><td><a href=\"WLL_2024-06.html\">01/06/2024"
       "</a>, à égalité avec le <a href=\"WLL_2024-06.html\">02/06/2024</a>"},
      {"Indice UV le plus haut", "<td>–</td><td></td><td></td><td></td>"},
      {"Année la plus chaude (moyenne)",
       "<td>10,1\u00A0°C</td><td><a href=\"WLL_2024.html\">2024</a>" + recent +
           "</td><td></td><td></td>"},
      {"Plus de jours de gel en un mois",
       "<td>2 jours</td><td><a href=\"WLL_2024-12.html\">décembre 2024</a>, "
       "à égalité avec <a href=\"WLL_2025-01.html\">janvier 2025</a>"},
  };
  for (const Case& c : cases) {
    // The cells are looked for as a fragment: some cases begin after the first cell or stop before
    // the last, leaving the rest of the row unchecked.
    EXPECT_NE(row(c.label).find(c.cells), std::string::npos) << c.label << "\n"
                                                             << row(c.label);
  }
  EXPECT_NE(page.find("Sur 16 mois de relevés, depuis le 14/12/2023</p>"),
            std::string::npos);
  // A calendar month's table has neither runs nor years.
  const std::size_t january = page.find("<h2>Records de janvier");
  // Fatal, because substr would throw on a position that was not found.
  ASSERT_NE(january, std::string::npos);
  // Ends at the first closing table tag, so that the words looked for below cannot come from
  // another month's table.
  const std::string table =
      page.substr(january, page.find("</table>", january) - january);
  EXPECT_EQ(table.find("série"), std::string::npos);
  EXPECT_EQ(table.find("Année"), std::string::npos);
  EXPECT_NE(table.find("Plus de jours de gel en un mois"), std::string::npos);
}

TEST(ClimateRecords, RankAmongTheSameMonthWithTies) {
  const std::vector<MonthClimate> months = julys();
  // A rank reads: place from the highest, place from the lowest, months compared, others tied.
  // July 2022 with 80 mm has one wetter month (110), so it is second, and two drier ones (20 and
  // 50), so it is third from the bottom, among five, with 2023 tied.
  struct Case {
    int year;
    RankedBy by;
    std::optional<MonthRank> rank;
  } const cases[] = {
      {2025, RankedBy::rain, MonthRank{1, 5, 5, 0}},
      {2022, RankedBy::rain, MonthRank{2, 3, 5, 1}},
      {2023, RankedBy::rain, MonthRank{2, 3, 5, 1}},
      {2024, RankedBy::rain, MonthRank{5, 1, 5, 0}},
      {2024, RankedBy::mean_temperature, MonthRank{1, 4, 5, 1}},
      {2023, RankedBy::mean_temperature, MonthRank{5, 1, 5, 0}},
      {2026, RankedBy::rain, std::nullopt},  // in progress
      {2020, RankedBy::rain, std::nullopt},  // no such month
  };
  for (const Case& c : cases) {
    // A month has no rank when it is in progress or absent, and the one in progress is not among
    // the five compared either.
    EXPECT_EQ(rank_of({c.year, 7}, months, c.by, kInProgress), c.rank)
        << c.year;
  }
  // Once over, the last July ranks first among six.
  EXPECT_EQ(rank_of({2026, 7}, months, RankedBy::rain, YearMonth{2026, 8}),
            (MonthRank{1, 6, 6, 0}));
  // Totals equal to a tenth tie though their doubles differ.
  std::vector<MonthClimate> close = {whole_month(2021, 7, 15, 25, 0.3),
                                     whole_month(2022, 7, 15, 25, 0.1 + 0.2)};
  // 0.1 + 0.2 is a double slightly above 0.3. Compared as doubles, 2022 would stand alone in first
  // place; compared in tenths, both are first and last at once, each tied with the other.
  EXPECT_EQ(rank_of({2022, 7}, close, RankedBy::rain, std::nullopt),
            (MonthRank{1, 1, 2, 1}));
}

TEST(ClimateAnomaly, AgainstEarlierYearsOfTheSameMonthOnly) {
  std::vector<MonthClimate> months = julys();
  // 2023 against 2021 (20 °C, 50 mm) and 2022 (22 °C, 80 mm).
  ClimateAnomaly anomaly = anomaly_of({2023, 7}, months, kInProgress);
  // 19 °C against the mean of 20 and 22, so -2.0. The warmer Julys of 2024 and 2025 come later and
  // have no say.
  EXPECT_EQ(*anomaly.temperature_difference, (Tenths{-20, 1}));
  EXPECT_NEAR(*anomaly.rain_ratio, 80.0 / 65, 1e-12);
  EXPECT_EQ(anomaly.temperature_years, 2);
  EXPECT_EQ(anomaly.rain_years, 2);

  // An incomplete earlier July is no part of the past.
  months[1].days.resize(20);
  anomaly = anomaly_of({2023, 7}, months, kInProgress);
  EXPECT_EQ(*anomaly.temperature_difference, (Tenths{-30, 1}));
  EXPECT_EQ(anomaly.temperature_years, 1);

  struct Case {
    YearMonth subject;
    const char* why;
  } const without[] = {{{2022, 7}, "only an incomplete earlier year"},
                       {{2026, 7}, "in progress"},
                       {{2024, 1}, "no earlier January"},
                       {{2019, 7}, "no such month"}};
  for (const Case& c : without) {
    // The months still hold the shortened July 2021, which is why July 2022 has no past to be
    // compared with in the first case.
    anomaly = anomaly_of(c.subject, months, kInProgress);
    EXPECT_FALSE(anomaly.temperature_difference || anomaly.rain_ratio) << c.why;
    EXPECT_EQ(anomaly.temperature_years + anomaly.rain_years, 0) << c.why;
  }

  // No ratio to a past without rain; the temperature still compares.
  const std::vector<MonthClimate> dry = {whole_month(2021, 7, 15, 25, 0),
                                         whole_month(2022, 7, 16, 26, 5)};
  anomaly = anomaly_of({2022, 7}, dry, std::nullopt);
  EXPECT_EQ(*anomaly.temperature_difference, (Tenths{10, 1}));
  // The ratio would divide by the 0 mm of 2021. It is left unset while the temperature difference,
  // 21 - 20, stands.
  EXPECT_FALSE(anomaly.rain_ratio);
}

TEST(ClimateAnomaly, ExactDifferenceRoundedOnceHalfAwayFromZero) {
  // The July before has a mean of 1.0 °C in these cases. The differences fall on exact halves of a
  // tenth, where an error in a double's last digits would decide the rounding, so the subtraction
  // must be exact and the rounding done once, at the end.
  struct Case {
    double tn, tx;  // of the July compared
    Tenths difference;
  } const cases[] = {
      {0.1, 2.2, {2, 1}},    // 1,15 - 1,0 = 0,15: up to 0,2
      {-0.1, 2.0, {-1, 1}},  // 0,95 - 1,0: -0,05 away to -0,1
      {0.0, 2.1, {1, 1}},    // 1,05 - 1,0: 0,05 away to 0,1
      {0.0, 2.0, {0, 1}},
  };
  for (const Case& c : cases) {
    const std::vector<MonthClimate> months = {
        whole_month(2021, 7, 0, 2, 0), whole_month(2022, 7, c.tn, c.tx, 0)};
    const ClimateAnomaly anomaly = anomaly_of({2022, 7}, months, std::nullopt);
    ASSERT_TRUE(anomaly.temperature_difference) << c.tn << " " << c.tx;
    EXPECT_EQ(*anomaly.temperature_difference, c.difference)
        << c.tn << " " << c.tx;
  }
  // The mean of the earlier months' means, each over its own counted days:
  // (1,0 + 1,15) / 2 = 1,075 against 1,0 is -0,075, shown -0,1.
  std::vector<MonthClimate> months = {whole_month(2020, 7, 0, 2, 0),
                                      whole_month(2021, 7, 0.1, 2.2, 0),
                                      whole_month(2022, 7, 0, 2, 0)};
  // Leaves out days 29 to 31, three in a row, which is still a complete month. Its mean is then
  // over 28 days and that of 2020 over 31.
  months[1].days.resize(28);
  const ClimateAnomaly anomaly = anomaly_of({2022, 7}, months, std::nullopt);
  EXPECT_EQ(anomaly.temperature_years, 2);
  EXPECT_EQ(*anomaly.temperature_difference, (Tenths{-1, 1}));
}

// July 2026 (summer time), with values whose shortest text is long, readings
// on the first and last second of their days, and a gust of no known
// direction.
MonthClimate kept_month() {
  MonthClimate month;
  month.year = 2026;
  month.month = 7;
  month.source = {1234567, 1785000000123456789};
  // Negative zero must keep its sign through the text, and 0.1 + 0.2 needs 17 digits to come back
  // as the same double.
  DayClimate first = temperatures(2026, 7, 1, -0.0, 0.1 + 0.2);
  first.tn->instant = at(2026, 7, 1, 0);
  // One second before the next midnight is the last instant that belongs to the day. One second
  // more and the reading would be refused.
  first.tx->instant = at(2026, 7, 2, 0) - 1;
  first.mean_temperature = 12.345678901234567;
  first.rain = 1e-5;
  // 15 is the last of the sixteen sectors, numbered from 0.
  first.gust = DayGust{123.45678901234568, at(2026, 7, 1, 9), 15};
  first.solar_max = 1234.5;
  first.pressure_min = DayReading{1013.2500000000001, at(2026, 7, 1, 3)};
  first.pressure_max = DayReading{1099.9999999999998, at(2026, 7, 1, 21)};
  first.wind_max = 45.300000000000004;
  first.uv_max = 0.1;
  first.rain_rate_max = 152.39999999999998;
  DayClimate second = full_day(2);
  second.hours_covered = 3;
  // A speed of 0 and a sector of -1: the text then has no second @ after the instant, and reading
  // it back must restore the -1.
  second.gust = DayGust{0, at(2026, 7, 2, 1), -1};
  // Just inside the lowest temperature accepted, with the highest, 60, as Tx. The rain of 2000 mm
  // below is at its own upper limit.
  DayClimate last = temperatures(2026, 7, 31, -89.99999999999999, 60);
  last.rain = 2000;
  last.hours_without = {0, 5, 24, 24, 24};  // a rain gauge silent 5 hours
  month.days = {first, second, last};
  ClimateRose& rose = month.rose.emplace();
  rose.counts[0] = {1, 2, 3, 4, 5};
  // Makes the sum come close to the largest 64-bit number. The counts and the calm, 15 +
  // 18446744073709551000 + 7, must equal the total exactly, as a rose that does not add up is
  // refused.
  rose.counts[15][4] = 18446744073709551000u;
  rose.calm = 7;
  rose.total = 18446744073709551022u;
  return month;
}

TEST(ClimateLines, ReadBackExactly) {
  const MonthClimate month = kept_month();
  const std::string text = compose_climate_lines(month);
  // The first two lines of the text, the month's and day 1's, are compared letter by letter
  // because they fix the format. The order of the fields matters, and the reader refuses another
  // one.
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "month 2026-07 source=1234567:1785000000123456789 days=3 rose\n"
            "day 1 hours=24/24 tn=-0@1782856800 tx=0.30000000000000004@"
            "1782943199 mean=12.345678901234567 rain=1e-05 "
            "gust=123.45678901234568@1782889200@15 solar=1234.5 "
            "pmin=1013.2500000000001@1782867600 "
            "pmax=1099.9999999999998@1782932400 wind=45.300000000000004 "
            "uv=0.1 rate=152.39999999999998\n");
  const std::vector<MonthClimate> back = parse_climate_lines(text);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0], month);
  // The equality above cannot see a lost sign, since -0.0 == 0.0.
  EXPECT_TRUE(std::signbit(back[0].days[0].tn->value));
  EXPECT_NE(text.find("rose calm=7 total=18446744073709551022\n"
                      "sector 0 1 2 3 4 5\nsector 1 0 0 0 0 0\n"),
            std::string::npos);
  // A rose that does not add up is not written.
  MonthClimate spoilt = month;
  ++spoilt.rose->calm;
  EXPECT_EQ(compose_climate_lines(spoilt).find("rose"), std::string::npos);

  // Months come back by time whatever their order, each once.
  const MonthClimate empty{2025, 12, {}, {}, {0, -5}};
  // A year below 1000 is written with four digits, which the reader insists on.
  const MonthClimate ancient{27, 1, {}, {}, {}};
  EXPECT_EQ(compose_climate_lines(ancient),
            "month 0027-01 source=0:0 days=0\n");
  EXPECT_EQ(parse_climate_lines(text + compose_climate_lines(empty) +
                                compose_climate_lines(ancient)),
            (std::vector<MonthClimate>{ancient, empty, month}));
}

// A month read with the user's corrections says so, with or without a rose.
TEST(ClimateLines, TheCorrectionsAMonthWasReadWithReadBack) {
  MonthClimate month = kept_month();
  // Above what a signed 64-bit number can hold, so it shows that the whole unsigned range passes.
  // A value of 0 means no corrections and is not written at all.
  month.edits = 18446744073709551557u;
  EXPECT_NE(compose_climate_lines(month).find(
                " days=3 edits=18446744073709551557 rose\n"),
            std::string::npos);
  EXPECT_EQ(parse_climate_lines(compose_climate_lines(month)),
            (std::vector<MonthClimate>{month}));
  month.rose.reset();
  EXPECT_EQ(parse_climate_lines(compose_climate_lines(month)),
            (std::vector<MonthClimate>{month}));
}

TEST(ClimateLines, WrittenAsPlausibleLeavesThem) {
  // The writer must drop what the reader would refuse. Otherwise one bad value would cost the
  // whole month when it is read back.
  MonthClimate month = kept_month();
  month.days[0].tn->value = 61;              // out of range: Tn goes
  month.days[0].pressure_min->value = 1100;  // above the highest: both go
  month.days[1].gust->instant = at(2026, 7, 3, 0);  // the next day's
  month.days[1].hours = 30;  // a July day is 24 hours long
  month.days[2].rain = -0.2;
  month.days.push_back(full_day(31));  // twice the same day
  month.days.push_back(full_day(32));  // no such day
  const std::vector<MonthClimate> back =
      parse_climate_lines(compose_climate_lines(month));
  ASSERT_EQ(back.size(), 1u);
  const std::vector<DayClimate>& days = back[0].days;
  ASSERT_EQ(days.size(), 3u);
  EXPECT_FALSE(days[0].tn);
  EXPECT_TRUE(days[0].tx);
  EXPECT_FALSE(days[0].pressure_min || days[0].pressure_max);
  EXPECT_FALSE(days[1].gust);
  // The 30 hours given are replaced by the true length of the day, and the day itself is kept.
  EXPECT_EQ(days[1].hours, 24);
  EXPECT_FALSE(days[2].rain);
  EXPECT_EQ(days[2].tn, month.days[2].tn);
}

// Changes the first occurrence only. If the text is not there, replace throws, so a case that no
// longer matches the format cannot pass without having changed anything.
std::string replaced(std::string text, const std::string& from,
                     const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(ClimateLines, HostileMonthsAreLeftOutAndTheNextStillRead) {
  const MonthClimate good = kept_month();
  const std::string text = compose_climate_lines(good);
  // Day 2's whole line, copied out so that cases can double it, remove it or alter its ending. The
  // check below makes sure it is still what the writer gives.
  const std::string day = "day 2 hours=3/24 gust=0@1782946800\n";
  ASSERT_NE(text.find(day), std::string::npos);
  struct Case {
    const char* from;
    std::string to;
  } const cases[] = {
      {"tn=-0@", "tn=inf@"},
      {"tn=-0@", "tn=nan@"},
      {"tn=-0@", "tn=1e400@"},
      {"tn=-0@", "tn=-1e308@"},
      {"tn=-0@", "tn=-90.1@"},
      {"tn=-0@", "tn=0x1@"},
      {"tn=-0@", "tn=+0@"},
      {"tn=-0@", "tn=@"},
      {"tn=-0@", "tn=1@"},                       // Tn above Tx
      {"tn=-0@1782856800", "tn=-0@1782856799"},  // the day before
      {"tn=-0@1782856800", "tn=-0@99999999999999999999"},
      {"tn=-0@1782856800", "tn=-0"},
      {"rain=1e-05", "rain=-1e-05"},
      {"rain=1e-05", "rain=2000.1"},
      {"@15 ", "@16 "},
      {"@15 ", "@-1 "},
      {"gust=1", "gust=6"},  // 623 km/h
      {"pmin=1013", "pmin=849"},
      {"solar=1234.5", "solar=2000.5"},
      {"solar=1234.5 pmin", "pmin=1 solar=1234.5 pmin"},
      {"wind=45", "wind=500.1"},
      {"uv=0.1", "uv=-0.1"},
      {"rate=152", "rate=2152"},
      {"uv=0.1 rate=", "rate=1 uv=0.1 rate="},  // out of order
      {" rate=152.39999999999998", " rate=152.39999999999998 rate=1"},
      {"rose calm=7", "rose calm=8"},  // does not add up
      {"days=3 rose", "days=3"},
      {"days=3 rose", "days=3 rose rose"},
      {"days=3 rose", "days=3 roses"},
      {"days=3 rose", "days=3 edits=0 rose"},  // never written
      {"days=3 rose", "days=3 edits= rose"},
      {"days=3 rose", "days=3 rose edits=5"},
      {"days=3 rose", "days=3 edits=5 edits=5 rose"},
      {"rose calm=7", "rose calm=18446744073709551023"},
      {"rose calm=7 total=", "rose total="},
      {"sector 1 ", "sector 2 "},
      {"sector 1 0 0 0 0 0\n", ""},
      {"sector 1 0 0 0 0 0\n", "sector 1 0 0 0 0 0\nsector 1 0 0 0 0 0\n"},
      {"sector 1 0 0 0 0 0\n", "sector 1 0 0 0 0\n"},
      {"sector 1 0 0 0 0 0\n", "sector 1 0 0 0 0 0 0\n"},
      {"sector 1 0 0 0 0 0\n", "sector 1 0 0 0 -0 0\n"},
      {"\nsector 15 0 0 0 0 18446744073709551000\n",
       "\nsector 15 0 0 0 0 18446744073709551000\nrose calm=0 total=0\n"},
      {" mean=", " mean=1 mean="},
      {" mean=12.345678901234567 rain=1e-05",
       " rain=1e-05 mean=12.345678901234567"},
      {"hours=24/24", "hours=25/24"},
      {"hours=24/24", "hours=26/26"},
      {"hours=24/24", "hours=23/23"},  // a July day is 24 hours long
      {"hours=24/24", "hours=25/25"},
      {"hours=24/24", "hours=-1/24"},
      {"hours=24/24", "hours=24"},
      {"hours=24/24", "hours=24/24 "},
      {"hours=24/24", "hours=24/24  tn=1@1782856800"},
      {"hours=24/24", "hours=24/24 wind=3"},
      {"without=0,5,24,24,24", "without=0,0,0,0,0"},  // never written
      {"without=0,5,24,24,24", "without=0,5,24,24"},
      {"without=0,5,24,24,24", "without=0,5,24,24,24,0"},
      {"without=0,5,24,24,24", "without=0,5,25,24,24"},  // above the covered
      {"without=0,5,24,24,24", "without=0,-5,24,24,24"},
      {"without=0,5,24,24,24", "without=0,5,,24,24"},
      {"rain=2000", "rain=2000 without=1,1,1,1,1"},  // after a reading
      {"day 1 ", "day 0 "},
      {"day 1 ", "day  1 "},
      {"day 31 ", "day 32 "},
      {"day 31 ", "day 2 "},     // out of order
      {day.c_str(), day + day},  // more days than said
      {day.c_str(), ""},         // fewer
      {day.c_str(), "day 2 hours=3/24 gust=0@1782946800\r\n"},
      {day.c_str(), "day 2 hours=3/24" + std::string(600, ' ') + "\n"},
      {"days=3", "days=2"},  // a day more than said
      {"days=3", "days=32"},
      {"days=3", "days=-3"},
      {"days=3", "days=99999999999999999999"},
      {"2026-07", "2026-13"},
      {"2026-07", "26-07"},
      {"2026-07", "2026-7"},
      {"source=1234567:", "source=-1:"},
      {"source=1234567:", "source=1234567"},
  };
  // Follows the damaged month in each case and must come back alone: the reader refuses the bad
  // month entirely and finds its place again at the next month line.
  const MonthClimate next{2027, 1, {full_day(5)}, {}, {7, 7}};
  const std::string after = compose_climate_lines(next);
  for (const Case& c : cases) {
    const std::string bad = replaced(text, c.from, c.to);
    EXPECT_EQ(parse_climate_lines(bad + after),
              (std::vector<MonthClimate>{next}))
        << c.from << " -> " << c.to;
  }

  // A month that says a rose follows and has none leaves the next alone.
  EXPECT_EQ(
      parse_climate_lines(text.substr(0, text.find("rose calm=")) + after),
      (std::vector<MonthClimate>{next}));

  const std::string both = text + after;
  // Two entries for the same month, even identical ones, make both unusable. The other month is
  // not affected.
  EXPECT_EQ(parse_climate_lines(both + text), (std::vector<MonthClimate>{next}))
      << "a month twice is read again";
  EXPECT_EQ(parse_climate_lines("garbage\n\nday 1 hours=24/24\n" + both),
            (std::vector<MonthClimate>{good, next}));
  // Cut anywhere, the file gives back whole months only.
  for (std::size_t length = 0; length < both.size(); ++length) {
    const std::vector<MonthClimate> back =
        parse_climate_lines(std::string_view(both).substr(0, length));
    const std::vector<MonthClimate> expected =
        length >= text.size() ? std::vector<MonthClimate>{good}
                              : std::vector<MonthClimate>{};
    ASSERT_EQ(back, expected) << length;
  }
  // One line of a mebibyte without any newline must end in an empty result.
  EXPECT_TRUE(parse_climate_lines(std::string(1 << 20, 'x')).empty());
}

TEST(ClimateLines, ReadsNoMoreThanItsLimitOfMonths) {
  std::string text;
  // 210 years of 12 months are 2520, more than the reader takes. They are written in order of
  // time, and the last one read is of 1999, so it is the end of the text that is dropped.
  for (int year = 1800; year < 2010; ++year) {
    for (int month = 1; month <= 12; ++month) {
      text += compose_climate_lines(MonthClimate{year, month, {}, {}, {}});
    }
  }
  const std::vector<MonthClimate> back = parse_climate_lines(text);
  ASSERT_EQ(back.size(), kMaxClimateMonths);
  EXPECT_EQ(back.back().year, 1999);
}

TEST(ClimateLines, OneCorruptByteNeverYieldsAMonthUnlikeItsText) {
  MonthClimate month = kept_month();
  // Drops the 31st to keep the text short: the loops below parse it eight times for each of its
  // bytes.
  month.days.resize(2);
  const std::string text = compose_climate_lines(month);
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (const char c : {'9', '-', 'e', ' ', '\n', '@', '\0', '.'}) {
      std::string bad = text;
      bad[i] = c;
      // Some changes give another valid month, such as a digit turned into 9, so a refusal is not
      // required. What is required is that a month accepted can be written and read again without
      // a difference.
      for (const MonthClimate& back : parse_climate_lines(bad)) {
        // Whatever is read is as `compose_climate_lines` writes it.
        EXPECT_EQ(parse_climate_lines(compose_climate_lines(back)),
                  (std::vector<MonthClimate>{back}))
            << i << " " << c;
      }
    }
  }
}

// WLL_climat.txt of other rules, or of a month in any other form than a run
// writes: those months are read again from their files, the others kept.
TEST(KeptClimate, OnlyMonthsOfTheseRulesWrittenAsARunWritesThemAreKept) {
  // The process number in the name keeps test runs going on at the same time from writing to each
  // other's file.
  const std::string path =
      (std::filesystem::temp_directory_path() /
       ("ventrelle-kept-" + std::to_string(::getpid()) + ".txt"))
          .string();
  MonthClimate august{
      2026, 8, {temperatures(2026, 8, 3, 12.5, 24)}, {}, {9, 1}};
  const std::vector<MonthClimate> months = {kept_month(), august};
  ASSERT_TRUE(write_kept_climate(path, months, ""));
  const KeptClimate written = read_kept_climate(path);
  EXPECT_EQ(written.months, months);

  const std::string rules = "rules " + std::to_string(kRulesVersion) + "\n";
  const std::string july_lines = compose_climate_lines(months[0]);
  const std::string august_lines = compose_climate_lines(months[1]);
  // Fixes the layout the cases below are built on: the line of the rules, the months in order,
  // then the check line.
  ASSERT_EQ(written.bytes.find(rules + july_lines + august_lines + "check "),
            0u);
  // Adds a correct digest to each altered text, so that a month is refused for its form or its
  // rules and not because the check fails. The buffer holds 16 hexadecimal digits and the final
  // zero.
  const auto with_check = [](const std::string& text) {
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx",
                  static_cast<unsigned long long>(section_digest(text)));
    return text + "check " + digest + "\n";
  };
  const auto july_with = [&](const char* from, const char* to) {
    std::string lines = july_lines;
    const std::size_t at = lines.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return lines.replace(at, std::string_view(from).size(), to);
  };
  // A wrong, missing or misplaced rules line costs every month, while a month in another form
  // costs only itself. 1234.50 and 1.2345e3 are the same number as 1234.5, yet July is dropped,
  // because its text must be just what the writer would give. The empty line between the months
  // counts against July, which it follows.
  struct Case {
    const char* what;
    std::string text;
    std::vector<int> kept;  // the months
  } const cases[] = {
      {"as written", rules + july_lines + august_lines, {7, 8}},
      {"before the rules were numbered", july_lines + august_lines, {}},
      {"older rules", "rules 1\n" + july_lines + august_lines, {}},
      {"newer rules",
       "rules " + std::to_string(kRulesVersion + 1) + "\n" + july_lines +
           august_lines,
       {}},
      {"the rules written otherwise",
       "rules 0" + std::to_string(kRulesVersion) + "\n" + july_lines +
           august_lines,
       {}},
      {"the rules after a month", july_lines + rules + august_lines, {}},
      {"a trailing zero",
       rules + july_with("solar=1234.5 ", "solar=1234.50 ") + august_lines,
       {8}},
      {"an exponent",
       rules + july_with("solar=1234.5 ", "solar=1.2345e3 ") + august_lines,
       {8}},
      {"a leading zero",
       rules + july_with("hours=3/24", "hours=03/24") + august_lines,
       {8}},
      {"a line no run writes", rules + july_lines + "\n" + august_lines, {8}},
  };
  for (const Case& c : cases) {
    // The stream is a temporary, destroyed at the end of this statement, so the file is closed and
    // complete before it is read below.
    std::ofstream(path, std::ios::binary) << with_check(c.text);
    std::vector<int> kept;
    for (const MonthClimate& month : read_kept_climate(path).months) {
      kept.push_back(month.month);
    }
    EXPECT_EQ(kept, c.kept) << c.what;
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace ventrelle::report
