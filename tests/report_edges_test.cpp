// Each rule of the report at its edges: the values that sit exactly on a
// threshold, a class edge or a tie, where a comparison one way or the other,
// a truncation for a rounding or a missing day taken for a zero would change
// what a page shows.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "format/cell_text.h"
#include "format/station_time.h"
#include "recordfile/header_block.h"
#include "report/climate/climate.h"
#include "report/climate/climate_file.h"
#include "report/climate/climate_of.h"
#include "report/climate/kept_climate.h"
#include "report/month/day_counter.h"
#include "report/month/month_summary.h"
#include "report/pages/cards.h"
#include "report/pages/climate_section.h"
#include "report/pages/day_tables.h"
#include "report/pages/page.h"
#include "report/pages/records_page.h"
#include "report/pages/year_charts.h"
#include "report/pages/year_page.h"
#include "report/read/monthly_reader.h"
#include "report/run/command.h"
#include "report/text/text.h"
#include "support/climate_months.h"
#include "support/month_text.h"
#include "support/process.h"

namespace ventrelle::report {
namespace {

namespace fs = std::filesystem;
using test_support::at;

// A monthly file of one outdoor suite, written cell by cell by key.
// The gateway answer the month's header block is written from.
constexpr const char* kConditions =
    R"({"lsid":11,"data_structure_type":1,"txid":1,"temp":50,)"
    R"("wind_speed_avg_last_10_min":1,)"
    R"("wind_dir_scalar_avg_last_10_min":0,"rain_size":2,)"
    R"("rainfall_daily":0,"rainfall_monthly":0})";

class MonthText : public test_support::MonthText {
 public:
  MonthText(int year, int month)
      : test_support::MonthText(year, month, kConditions) {}
};

DayClimate full_day(int day) {
  DayClimate result;
  result.day = day;
  result.hours_covered = 24;
  return result;
}

DayClimate temperatures(YearMonth key, int day, double tn, double tx) {
  DayClimate result = full_day(day);
  result.tn = DayReading{tn, at(key.year, key.month, day, 5)};
  result.tx = DayReading{tx, at(key.year, key.month, day, 15)};
  return result;
}

// Every day of the month counted, with Tn and Tx both `mean`, and the whole
// month's `rain` on its 1st.
MonthClimate whole_month(YearMonth key, double mean, double rain) {
  MonthClimate month;
  month.year = key.year;
  month.month = key.month;
  for (int day = 1; day <= days_in_month(key.year, key.month); ++day) {
    month.days.push_back(temperatures(key, day, mean, mean));
    month.days.back().rain = day == 1 ? rain : 0;
  }
  return month;
}

// Ranks compare the values as shown, rounded to a tenth: two months one
// rounding apart never tie, two that show the same always do.
TEST(ReportEdges, RanksTieOnTheRoundedTenth) {
  struct Case {
    RankedBy by;
    double own, other;
    bool tied;
  } const cases[] = {
      {RankedBy::rain, 12.36, 12.34, false},  // 12,4 and 12,3
      {RankedBy::rain, 0.29, 0.31, true},     // both 0,3
      {RankedBy::rain, 2.3, 2.31, true},      // 2.3 * 10 is below 23
      {RankedBy::mean_temperature, -0.06, -0.04, false},  // −0,1 and 0,0
      {RankedBy::mean_temperature, 4.96, 5.04, true},     // both 5,0
      {RankedBy::mean_temperature, 19.94, 19.86, true},   // both 19,9
  };
  for (const Case& c : cases) {
    const MonthClimate months[] = {
        whole_month({2025, 1}, c.by == RankedBy::rain ? 3 : c.other,
                    c.by == RankedBy::rain ? c.other : 0),
        whole_month({2026, 1}, c.by == RankedBy::rain ? 3 : c.own,
                    c.by == RankedBy::rain ? c.own : 0)};
    const auto rank = rank_of({2026, 1}, months, c.by, std::nullopt);
    ASSERT_TRUE(rank) << c.own;
    EXPECT_EQ(rank->tied, c.tied ? 1 : 0) << c.own << " against " << c.other;
    EXPECT_EQ(rank->from_top, c.tied || c.own > c.other ? 1 : 2) << c.own;
    EXPECT_EQ(rank->from_bottom, c.tied || c.own < c.other ? 1 : 2) << c.own;
  }
}

// The latest month ends only once its last day is observed in every hour:
// a last day that merely counts, or a day before the last observed whole,
// leaves it in progress, and a month in progress is never complete.
TEST(ReportEdges, TheMonthInProgressEndsWithItsLastHour) {
  struct Case {
    YearMonth key;
    int last_day, covered, hours;
    bool ended;
  } const cases[] = {
      {{2026, 1}, 31, 24, 24, true},   {{2026, 1}, 31, 23, 24, false},
      {{2026, 1}, 31, 20, 24, false},  // counts, but is not over
      {{2026, 1}, 30, 24, 24, false},  {{2024, 3}, 31, 23, 23, true},
      {{2024, 3}, 31, 22, 23, false},  {{2021, 10}, 31, 25, 25, true},
      {{2021, 10}, 31, 24, 25, false},
  };
  for (const Case& c : cases) {
    MonthClimate earlier = whole_month({c.key.year - 1, c.key.month}, 5, 1);
    MonthClimate latest = whole_month(c.key, 5, 1);
    latest.days.resize(static_cast<std::size_t>(c.last_day));
    latest.days.back().hours_covered = c.covered;
    latest.days.back().hours = c.hours;
    const MonthClimate months[] = {earlier, latest};
    const std::optional<YearMonth> in_progress = month_in_progress(months);
    EXPECT_EQ(!in_progress, c.ended)
        << c.key.year << "-" << c.key.month << " " << c.last_day << " "
        << c.covered << "/" << c.hours;
    if (in_progress) {
      EXPECT_EQ(*in_progress, c.key);
      EXPECT_FALSE(
          month_complete(latest, in_progress, DayQuantity::kTemperature));
      EXPECT_FALSE(rank_of(c.key, months, RankedBy::rain, in_progress));
    }
  }
  const MonthClimate whole = whole_month({2026, 1}, 5, 1);
  EXPECT_TRUE(
      month_complete(whole, YearMonth{2026, 2}, DayQuantity::kTemperature));
  EXPECT_FALSE(
      month_complete(whole, YearMonth{2026, 1}, DayQuantity::kTemperature));
}

// The rose of a page's figure, without what names it: its grid, petals,
// calm and legend.
std::string rose_body(const std::string& page) {
  const std::size_t figure = page.find("<figure class=\"rose\">");
  if (figure == std::string::npos) return {};
  const std::size_t from = page.find("</desc>", figure);
  return page.substr(from, page.find("</figure>", from) - from);
}

// The wind in a file: below 1,6 km/h (1 mph, the anemometer's smallest
// reading) is calm, 1,6 is not; each class starts at its bound. The month
// page, the kept climate read back and the year page draw the same rose.
TEST(ReportEdges, RoseClassesStartAtTheirBounds) {
  struct Case {
    const char* speed;
    int speed_class;  // -1 for calm
  } const cases[] = {
      {"0.0", -1}, {"1.5", -1}, {"1.6", 0},  {"5.9", 0},
      {"6.0", 1},  {"11.9", 1}, {"12.0", 2}, {"19.9", 2},
      {"20.0", 3}, {"28.9", 3}, {"29.0", 4}, {"160.9", 4},
  };
  const char* const labels[] = {
      "1,6 à 6\u00A0km/h (force\u00A01)", "6 à 12\u00A0km/h (force\u00A02)",
      "12 à 20\u00A0km/h (force\u00A03)", "20 à 29\u00A0km/h (force\u00A04)",
      "29\u00A0km/h et plus (force\u00A05 et plus)"};
  MonthText text(2026, 1);
  // A sector each, so that each speed is told apart on the rose.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    text.add(1, static_cast<int>(i) * 10,
             {{"temp", "5.0"},
              {"wind_speed_avg_last_10_min", cases[i].speed},
              {"wind_dir_scalar_avg_last_10_min", sector_name(i)}});
  }
  const MonthSummary summary = text.summary();
  ASSERT_TRUE(summary.blocks[0].rose);
  const MonthClimate climate = climate_of(summary, {1, 1});
  ASSERT_TRUE(climate.rose);
  EXPECT_EQ(climate.rose->calm, 2u);
  EXPECT_EQ(climate.rose->total, std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::array<std::uint64_t, kRoseClasses> expected{};
    if (c.speed_class >= 0)
      expected[static_cast<std::size_t>(c.speed_class)] = 1;
    EXPECT_EQ(climate.rose->counts[i], expected) << c.speed;
  }

  const std::vector<MonthClimate> kept =
      parse_climate_lines(compose_climate_lines(climate));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].rose, climate.rose);
  const std::string month_page = compose_month_page(
      summary, {"WLL_2026-01.txt", "", "1", {}, {}, {}, "", ""});
  const std::string year_page =
      compose_year_page(2026, kept, {"1", {2026}, YearMonth{2026, 1}});
  const std::string rose = rose_body(month_page);
  EXPECT_EQ(rose_body(year_page), rose);
  EXPECT_NE(rose.find("Calme : 16,7 % du temps."), std::string::npos);
  EXPECT_NE(rose.find("<li><span class=\"swatch calm\"></span>calme : moins "
                      "de 1,6\u00A0km/h</li>"),
            std::string::npos);
  for (std::size_t c = 0; c < std::size(labels); ++c) {
    EXPECT_NE(rose.find("<li><span class=\"swatch r" + std::to_string(c) +
                        "\"></span>" + labels[c] + "</li>"),
              std::string::npos)
        << labels[c];
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].speed_class < 0) continue;
    EXPECT_NE(rose.find("<title>" + std::string(sector_name(i)) + ", " +
                        labels[static_cast<std::size_t>(cases[i].speed_class)] +
                        " : 8,3 %"),
              std::string::npos)
        << cases[i].speed;
  }
}

// A month without wind: every reading calm, drawn as such on its page and
// on the year's, not left out as a month without a rose.
TEST(ReportEdges, AllCalmMonthShowsItsRose) {
  MonthText text(2026, 1);
  for (int minute = 0; minute < 60; minute += 10) {
    text.add(1, minute,
             {{"temp", "5.0"},
              {"wind_speed_avg_last_10_min", "0.0"},
              {"wind_dir_scalar_avg_last_10_min", "N"}});
  }
  const MonthSummary summary = text.summary();
  const MonthClimate climate = climate_of(summary, {1, 1});
  ASSERT_TRUE(climate.rose);
  EXPECT_EQ(climate.rose->calm, 6u);
  EXPECT_EQ(climate.rose->total, 6u);
  const std::string month_page = compose_month_page(
      summary, {"WLL_2026-01.txt", "", "1", {}, {}, {}, "", ""});
  const std::string year_page =
      compose_year_page(2026, {&climate, 1}, {"1", {2026}, YearMonth{2026, 1}});
  const std::string rose = rose_body(month_page);
  EXPECT_EQ(rose_body(year_page), rose);
  EXPECT_NE(rose.find("Aucun vent : tous les relevés sont calmes"),
            std::string::npos);
  EXPECT_NE(rose.find(">100,0 %</text>"), std::string::npos);
  EXPECT_EQ(rose.find("<polygon"), std::string::npos);
}

// The month's mean Tn and Tx are over the days that have them: a day without
// a temperature, though it counts for its rain, is no 0 °C day.
TEST(ReportEdges, MeansAreOverTheDaysWithTemperatures) {
  const YearMonth key{2026, 1};
  MonthClimate month;
  month.year = key.year;
  month.month = key.month;
  month.days = {temperatures(key, 1, 4, 14), full_day(2),
                temperatures(key, 3, 6, 16)};
  month.days[1].rain = 1.2;
  for (const ClimateFigures& figures :
       {figures_of(month), year_figures({&month, 1}, 2026)}) {
    ASSERT_TRUE(figures.mean_tn && figures.mean_tx && figures.mean_temperature);
    EXPECT_EQ(rounded_tenths(*figures.mean_tn), 50);
    EXPECT_EQ(rounded_tenths(*figures.mean_tx), 150);
    EXPECT_EQ(rounded_tenths(*figures.mean_temperature), 100);
    EXPECT_EQ(figures.counts.counted_days, 3);
  }

  MonthText text(2026, 1);
  for (const int day : {1, 2, 3}) {
    for (int minute = 0; minute < 1440; minute += 60) {
      std::map<std::string, std::string> cells{{"rainfall_daily", "0.0"}};
      if (day != 2) {
        const int low = day == 1 ? 4 : 6;
        cells["temp"] = fixed(minute == 300 ? low : low + 10, 1);
      }
      text.add(day, minute, cells);
    }
  }
  const MonthSummary summary = text.summary();
  const std::string table = daily_table(summary, summary.blocks[0], {0, 2});
  const std::size_t row = table.find("<tr><th>Moyenne du mois</th>");
  ASSERT_NE(row, std::string::npos);
  const std::string means = table.substr(row, table.find("</tr>", row) - row);
  EXPECT_NE(means.find("<td>5,0</td>"), std::string::npos) << means;
  EXPECT_NE(means.find("<td>15,0</td>"), std::string::npos) << means;
}

// The class of a legend holding `label`, as "t3".
std::string legend_class(const std::string& figure, const std::string& label) {
  const std::size_t item = figure.find("\"></span>" + label + "</li>");
  if (item == std::string::npos) return "no legend " + label;
  const std::size_t start = figure.rfind("swatch ", item) + 7;
  return figure.substr(start, item - start);
}

// The class of the cell of `day` in a January calendar.
std::string day_class(const std::string& figure, int day) {
  const std::size_t tip =
      figure.find("<title>" + std::to_string(day) + " janvier : ");
  if (tip == std::string::npos) return "no day " + std::to_string(day);
  const std::size_t start = figure.rfind("class=\"cell ", tip) + 12;
  return figure.substr(start, figure.find('"', start) - start);
}

// A day on a class edge is coloured as the class the legend starts there.
TEST(ReportEdges, CalendarClassesStartAtTheirEdges) {
  struct Case {
    double value;
    const char* label;
  };
  const Case temperature_cases[] = {
      {-10.5, "moins de −10 °C"}, {-10, "−10 à −5 °C"}, {-5, "−5 à 0 °C"},
      {-0.5, "−5 à 0 °C"},        {0, "0 à 5 °C"},      {4.5, "0 à 5 °C"},
      {5, "5 à 10 °C"},           {10, "10 à 15 °C"},   {15, "15 à 20 °C"},
      {20, "20 à 25 °C"},         {25, "25 à 30 °C"},   {29.5, "25 à 30 °C"},
      {30, "30 °C et plus"},
  };
  const Case rain_cases[] = {
      {0, "sec"},
      {0.04, "sec"},
      {0.1, "moins de 1 mm"},
      {0.9, "moins de 1 mm"},
      {1, "1 à 5 mm"},
      {4.9, "1 à 5 mm"},
      {5, "5 à 10 mm"},
      {10, "10 à 20 mm"},
      {19.9, "10 à 20 mm"},
      {20, "20 mm et plus"},
  };
  const YearMonth key{2026, 1};
  for (const CalendarOf of : {CalendarOf::mean_temperature, CalendarOf::rain}) {
    const std::span<const Case> cases =
        of == CalendarOf::rain ? std::span<const Case>(rain_cases)
                               : std::span<const Case>(temperature_cases);
    MonthClimate month;
    month.year = key.year;
    month.month = key.month;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const int day = static_cast<int>(i) + 1;
      const double value = cases[i].value;
      // The mean exactly on the value, from a Tn and Tx a degree apart.
      month.days.push_back(temperatures(key, day, value - 0.5, value + 0.5));
      month.days.back().rain = value;
    }
    const std::string figure =
        year_calendar_figure(2026, {&month, 1}, std::nullopt, of);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(day_class(figure, static_cast<int>(i) + 1),
                legend_class(figure, cases[i].label))
          << cases[i].value;
    }
  }
}

// The records name the lowest pressure by its lowest reading and the highest
// by its highest, whichever days they fall on.
TEST(ReportEdges, PressureRecordsAreEachTheirOwnExtreme) {
  const YearMonth key{2026, 1};
  MonthClimate month;
  month.year = key.year;
  month.month = key.month;
  auto pressures = [&](int day, double low, double high) {
    DayClimate result = full_day(day);
    result.pressure_min = DayReading{low, at(key.year, key.month, day, 3)};
    result.pressure_max = DayReading{high, at(key.year, key.month, day, 20)};
    return result;
  };
  month.days = {pressures(1, 1002.0, 1012.0), pressures(2, 990.5, 1030.4),
                pressures(3, 995.0, 1020.0)};
  const std::string page =
      compose_records_page({&month, 1}, std::nullopt, "1.0");
  auto row = [&](const std::string& label) {
    const std::size_t start = page.find("<tr><th>" + label + "</th>");
    if (start == std::string::npos) return "no row " + label;
    return page.substr(start, page.find("</tr>", start) - start);
  };
  EXPECT_NE(row("Pression la plus basse")
                .find("<td>" + with_unit(990.5, 1, "hPa") + "</td>"),
            std::string::npos)
      << row("Pression la plus basse");
  EXPECT_NE(row("Pression la plus haute")
                .find("<td>" + with_unit(1030.4, 1, "hPa") + "</td>"),
            std::string::npos)
      << row("Pression la plus haute");
  const ClimateRecords records = records_of({&month, 1}, std::nullopt);
  const auto& lowest = records.of(RecordKind::kLowestPressure);
  const auto& highest = records.of(RecordKind::kHighestPressure);
  ASSERT_FALSE(lowest.empty() || highest.empty());
  EXPECT_EQ(rounded_tenths(lowest[0].value.value), 9905);
  EXPECT_EQ(rounded_tenths(highest[0].value.value), 10304);
}

// A day whose counter reaches exactly 1,0 mm is a rain day in the daily
// table, as in the climate's counts.
TEST(ReportEdges, ARainDayIsOneMillimetreOrMore) {
  const char* const amounts[] = {"1.0", "0.9", "1.2", "0.0"};
  MonthText text(2026, 1);
  for (int day = 1; day <= 4; ++day) {
    for (int minute = 0; minute < 1440; minute += 60) {
      text.add(day, minute,
               {{"temp", "5.0"},
                {"rainfall_daily", minute < 600 ? "0.0" : amounts[day - 1]}});
    }
  }
  const MonthSummary summary = text.summary();
  const std::string table = daily_table(summary, summary.blocks[0], {0, 3});
  const std::size_t row =
      table.find("<tr><th>Jours de pluie (RR\u00A0≥\u00A01\u00A0mm)</th>");
  ASSERT_NE(row, std::string::npos);
  const std::string days = table.substr(row, table.find("</tr>", row) - row);
  EXPECT_NE(days.find("<td>2</td>"), std::string::npos) << days;
  EXPECT_EQ(counts_of(climate_of(summary, {1, 1})).rain_days, 2);
}

// A day counter's amounts are decimal sums: three pieces of 0,7, 0,2 and
// 0,1 mm between restarts make 1,0 mm, not the binary sum just below it; and
// the rain card tells the station's month counter from its own total as both
// are shown, to a tenth.
TEST(ReportEdges, CounterAmountsAreComparedAsShown) {
  const std::vector<std::int64_t> midnights = {local_midnight(2026, 1, 1),
                                               local_midnight(2026, 1, 2)};
  std::vector<CounterReading> readings;
  const double values[] = {0.7, 0.0, 0.2, 0.0, 0.1};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    readings.push_back(
        {midnights[0] + (10 + static_cast<std::int64_t>(i)) * 3600, values[i]});
  }
  const DayCounts counts = count_days(readings, midnights);
  ASSERT_TRUE(counts.amounts[0]);
  EXPECT_EQ(*counts.amounts[0], 1.0);

  struct Case {
    const char* first;
    const char* second;
    const char* station;
    bool noted;
  } const cases[] = {
      {"0.1", "0.2", "0.3", false},
      {"0.1", "0.2", "0.4", true},
      {"0.7", "0.2", "0.9", false},
  };
  for (const Case& c : cases) {
    MonthText text(2026, 1);
    for (int day = 1; day <= 2; ++day) {
      for (int minute = 0; minute < 1440; minute += 60) {
        const bool last = day == 2 && minute == 1380;
        text.add(day, minute,
                 {{"temp", "5.0"},
                  {"rainfall_daily", minute < 600 ? "0.0"
                                     : day == 1   ? c.first
                                                  : c.second},
                  {"rainfall_monthly", last ? c.station : "0.0"}});
      }
    }
    const std::string cards = headline_cards(text.summary());
    EXPECT_EQ(cards.find("compteur du mois de la station") != std::string::npos,
              c.noted)
        << c.first << " + " << c.second << " against " << c.station;
  }
}

// A temporary folder of monthly files, for runs of the report in it.
class Folder {
 public:
  Folder() {
    std::string pattern =
        (fs::temp_directory_path() / "ventrelle-edges-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    path_ = pattern + "/";
  }
  ~Folder() { fs::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::string path(const std::string& name) const { return path_ + name; }
  const std::string& path() const { return path_; }

  // Writes the month's file, changed at `ns` nanoseconds since 1970.
  void write(const std::string& name, const std::string& bytes,
             std::int64_t ns) const {
    std::ofstream(path_ + name, std::ios::binary) << bytes;
    const timespec times[2] = {{ns / 1000000000, ns % 1000000000},
                               {ns / 1000000000, ns % 1000000000}};
    ::utimensat(AT_FDCWD, (path_ + name).c_str(), times, 0);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  RunOutput run() const {
    Options options;
    options.paths = {path_};
    options.clock = test_support::kReportClock;
    return run_report(options, path_, path_, "1.0");
  }

 private:
  std::string path_;
};

// Every hour of the month's first `days` days, at `warmth` °C in a wind of
// 3 km/h from the north.
std::string month_file(int year, int month, int days, const char* warmth) {
  MonthText text(year, month);
  for (int day = 1; day <= days; ++day) {
    for (int minute = 0; minute < 1440; minute += 60) {
      text.add(day, minute,
               {{"temp", warmth},
                {"rainfall_daily", "0.0"},
                {"wind_speed_avg_last_10_min", "3.0"},
                {"wind_dir_scalar_avg_last_10_min", "N"}});
    }
  }
  return text.text();
}

// The months' links run to the next month before and after, wherever the
// month stands among them.
TEST(ReportEdges, NeighbouringLinksNameTheNearestMonths) {
  const Folder folder;
  std::int64_t changed = 1780000000000000000;
  for (const char* name : {"WLL_2025-11.txt", "WLL_2025-12.txt",
                           "WLL_2026-01.txt", "WLL_2026-02.txt"}) {
    const int year = std::atoi(name + 4);
    const int month = std::atoi(name + 9);
    folder.write(name, month_file(year, month, 2, "5.0"), changed += 1000);
  }
  const RunOutput output = folder.run();
  ASSERT_EQ(output.status, kDone) << output.err;
  auto links = [&](const char* name) {
    const std::string page = folder.read(name);
    return page.substr(0, page.find("</nav>"));
  };
  struct Case {
    const char* page;
    const char* previous;
    const char* next;
  } const cases[] = {
      {"WLL_2025-11.html", nullptr, "WLL_2025-12.html"},
      {"WLL_2025-12.html", "WLL_2025-11.html", "WLL_2026-01.html"},
      {"WLL_2026-01.html", "WLL_2025-12.html", "WLL_2026-02.html"},
      {"WLL_2026-02.html", "WLL_2026-01.html", nullptr},
  };
  for (const Case& c : cases) {
    const std::string nav = links(c.page);
    for (const auto& [rel, target] :
         {std::pair{"prev", c.previous}, std::pair{"next", c.next}}) {
      const std::string found = "<a rel=\"" + std::string(rel) + "\" href=\"";
      const std::size_t at = nav.find(found);
      if (target == nullptr) {
        EXPECT_EQ(at, std::string::npos) << c.page << " " << rel;
      } else {
        EXPECT_NE(nav.find(found + target + "\">"), std::string::npos)
            << c.page << " " << rel << ": " << nav;
      }
    }
  }
}

// An ended month edited to the same length (a reading corrected by hand) is
// read again, whether the edit changes its climate (a temperature) or its
// page alone (a wind within the same class of the rose): its stamp is its
// length and its change time to the nanosecond, and a length alone proves
// nothing.
TEST(ReportEdges, AnEditOfTheSameLengthIsReadAgain) {
  const Folder folder;
  std::string january = month_file(2026, 1, 31, "5.0");
  std::int64_t changed = 1780000000123456789;
  folder.write("WLL_2026-01.txt", january, changed);
  folder.write("WLL_2026-02.txt", month_file(2026, 2, 3, "4.0"),
               changed + 5000);
  ASSERT_EQ(folder.run().status, kDone);
  ASSERT_EQ(folder.run().out, "");

  struct Edit {
    const char* line;  // the start of the line edited
    const char* from;
    char to;
  } const edits[] = {{"15/01/2026 12:00", "5.0", '9'},
                     {"20/01/2026 12:00", "3.0", '4'}};
  for (const Edit& edit : edits) {
    const std::string page = folder.read("WLL_2026-01.html");
    const std::size_t reading =
        january.find(edit.from, january.find(edit.line) + 16);
    ASSERT_NE(reading, std::string::npos);
    january[reading] = edit.to;
    folder.write("WLL_2026-01.txt", january, ++changed);

    const RunOutput output = folder.run();
    EXPECT_EQ(output.status, kDone) << output.err;
    EXPECT_NE(output.out.find(folder.path("WLL_2026-01.html") + "\n"),
              std::string::npos)
        << edit.line << ": " << output.out;
    EXPECT_NE(folder.read("WLL_2026-01.html"), page) << edit.line;
    const std::vector<MonthClimate> kept =
        parse_climate_lines(folder.read(kClimateFileName));
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept[0].month, 1);
    EXPECT_EQ(kept[0].source.modified_ns, changed) << edit.line;
    ASSERT_EQ(kept[0].days.size(), 31u);
    ASSERT_TRUE(kept[0].days[14].tx);
    EXPECT_EQ(kept[0].days[14].tx->value, 9.0) << edit.line;
    EXPECT_EQ(folder.run().out, "") << edit.line;
  }
}

std::string find_strace() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/strace";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A page is in place only once its folder is flushed after its rename: a
// power cut would otherwise bring back the page before it, or none.
TEST(ReportEdges, EachPageRenamedHasItsFolderFlushed) {
  const std::string strace = find_strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  const Folder folder;
  folder.write("WLL_2026-01.txt", month_file(2026, 1, 2, "5.0"),
               1780000000000000000);
  const std::string log = folder.path("trace.log");
  test_support::RunOptions options = test_support::without_input();
  options.arguments = {"-f",
                       "-y",
                       "-o",
                       log,
                       "-e",
                       "trace=?rename,?renameat,?renameat2,fsync",
                       VENTRELLE_REPORT_EXE,
                       folder.path()};
  const test_support::RunResult result =
      test_support::run_program(strace, options);
  if (result.exit_status != 0 &&
      result.err.find("ptrace") != std::string::npos) {
    GTEST_SKIP() << "strace cannot trace here: " << result.err;
  }
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::ifstream in(log);
  std::string line;
  std::string folder_name = folder.path();
  folder_name.pop_back();
  const std::regex renamed("rename[a-z0-9]*\\(.*\"" + folder.path() +
                           "([^\"/]+\\.html)\"");
  const std::string flushed = "fsync(";
  std::optional<std::string> waiting;
  std::vector<std::string> pages, unflushed;
  while (std::getline(in, line)) {
    std::smatch match;
    if (std::regex_search(line, match, renamed)) {
      if (waiting) unflushed.push_back(*waiting);
      waiting = match[1].str();
      pages.push_back(*waiting);
    } else if (waiting && line.find(flushed) != std::string::npos &&
               line.find("<" + folder_name + ">)") != std::string::npos) {
      waiting.reset();
    }
  }
  if (waiting) unflushed.push_back(*waiting);
  EXPECT_EQ(pages.size(), 5u) << testing::PrintToString(pages);
  EXPECT_TRUE(unflushed.empty()) << testing::PrintToString(unflushed);
}

// The month in progress is never whole on its card nor on the index, though
// the days it misses so far would let an ended month stand whole; the index
// says it is in progress and provisional, not partial.
TEST(ReportEdges, TheMonthInProgressIsNeverWholeOnItsPages) {
  for (const bool followed : {false, true}) {
    const Folder folder;
    std::int64_t changed = 1780000000000000000;
    folder.write("WLL_2026-12.txt", month_file(2026, 12, 29, "5.0"),
                 changed += 1000);
    if (followed) {
      folder.write("WLL_2027-01.txt", month_file(2027, 1, 2, "5.0"),
                   changed += 1000);
    }
    const RunOutput output = folder.run();
    ASSERT_EQ(output.status, kDone) << output.err;
    const std::string page = folder.read("WLL_2026-12.html");
    EXPECT_EQ(page.find("<dt>Couverture</dt>") == std::string::npos, followed)
        << followed;
    const std::string index = folder.read("WLL_index.html");
    const std::size_t row =
        index.find("<a href=\"WLL_2026-12.html\"", index.find("<table"));
    ASSERT_NE(row, std::string::npos);
    const std::string cells = index.substr(row, index.find("</tr>", row) - row);
    // In progress, it is provisional rather than partial.
    EXPECT_EQ(cells.find("en cours, provisoire au 29/12 à 23:00") ==
                  std::string::npos,
              followed)
        << cells;
    EXPECT_EQ(cells.find("partiel"), std::string::npos) << cells;
  }
}

// A month whose temperature never answered: each day is partial in the
// daily table as in the tableau, and its temperature counts and DJU are no
// zeros but unknown.
TEST(ReportEdges, AMonthWithoutTemperatureCountsNone) {
  MonthText text(2026, 1);
  for (int day = 1; day <= 2; ++day) {
    for (int minute = 0; minute < 1440; minute += 60) {
      text.add(day, minute,
               {{"rainfall_daily", "0.0"},
                {"wind_speed_avg_last_10_min", "3.0"},
                {"wind_dir_scalar_avg_last_10_min", "N"}});
    }
  }
  const MonthSummary summary = text.summary();
  const std::string table = daily_table(summary, summary.blocks[0], {0, 1});
  EXPECT_NE(
      table.find("01/01 <small class=\"partial\">partiel, 0\u00A0%</small>"),
      std::string::npos)
      << table;
  const MonthClimate climate = climate_of(summary, {1, 1});
  const std::string section =
      month_climate_section({2026, 1}, {&climate, 1}, std::nullopt);
  EXPECT_NE(section.find("jours de gel (Tn\u00A0≤\u00A00\u00A0°C) : <b>–</b>"),
            std::string::npos)
      << section;
  EXPECT_NE(section.find("DJU de chauffage (base 18\u00A0°C) : <b>–</b>"),
            std::string::npos);
  EXPECT_NE(
      section.find("jours de pluie (RR\u00A0≥\u00A01\u00A0mm) : <b>0</b>"),
      std::string::npos);
}

// A counter that restarts a few minutes before its midnight gives the next
// day its rain though that day has no observation: the kept climate holds
// it as the month's total does.
TEST(ReportEdges, RainOfADayWithoutObservationIsKept) {
  MonthText text(2026, 11);
  for (int minute = 0; minute < 1440; minute += 10) {
    text.add(
        10, minute,
        {{"temp", "5.0"}, {"rainfall_daily", minute == 1430 ? "0.4" : "3.0"}});
  }
  for (int minute = 0; minute < 1440; minute += 10) {
    text.add(12, minute, {{"temp", "5.0"}, {"rainfall_daily", "0.0"}});
  }
  const MonthSummary summary = text.summary();
  const Series* rain = summary.readings(summary.blocks[0], Quantity::kRain);
  ASSERT_NE(rain, nullptr);
  const ClimateFigures figures = figures_of(climate_of(summary, {1, 1}));
  ASSERT_TRUE(figures.rain);
  EXPECT_EQ(rounded_tenths(*figures.rain),
            tenths_of(rain_total(*rain)).numerator);
}

// The latest observation is shown as written, and a reading every other
// page leaves out is said to be so there too.
TEST(ReportEdges, TheLatestReadingOutOfRangeIsSaidLeftOut) {
  MonthText text(2026, 1);
  text.add(1, 0, {{"temp", "5.0"}});
  text.add(1, 10, {{"temp", "61.0"}});
  const std::string table = latest_table(text.summary());
  EXPECT_NE(table.find("61,0 (hors des limites physiques, écarté)"),
            std::string::npos)
      << table;
  MonthText plausible(2026, 1);
  plausible.add(1, 0, {{"temp", "59.9"}});
  EXPECT_EQ(latest_table(plausible.summary()).find("écarté"),
            std::string::npos);
}

// A column the catalogue does not know shows its cell as written, but no
// longer than the recorder keeps of a string reading.
TEST(ReportEdges, TheLatestCellOfAnUnknownColumnIsCut) {
  const std::string label(16, ' ');
  const std::string dashes(16, '-');
  const std::string text = label + ";ISS 1 ;\r\n" + dashes + ";\r\n" +
                           "   Date/Heure   ; zzz  ;\r\n" + label +
                           ";      ;\r\n" + label + ";      ;\r\n" + label +
                           ";      ;\r\n" + dashes + ";\r\n01/01/2026 00:00;" +
                           std::string(1000, 'y') + ";\r\n";
  SummarySink sink({2026, 1});
  MonthlyReader reader({&sink});
  reader.feed(text);
  reader.finish();
  const std::string table = latest_table(sink.finish());
  EXPECT_NE(table.find(std::string(64, 'y') + "…"), std::string::npos)
      << table.size();
  EXPECT_EQ(table.find(std::string(65, 'y')), std::string::npos);
}

}  // namespace
}  // namespace ventrelle::report
