// Every figure that two pages of one folder both show is the same figure:
// the month's cards, its climate section, its tableau and daily table, the
// year pages, the records and the index, read back from their HTML.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "format/station_time.h"
#include "support/month_page_figures.h"
#include "support/process.h"
#include "support/shown_figures.h"
#include "support/summary_page_figures.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---------------------------------------------------------------------------
// The folder: a year and the January after it, as the recorder writes them
// from the simulator, with the edges of the rules written in by hand.

constexpr Month kMonths[] = {{2025, 1}, {2025, 2},  {2025, 3},  {2025, 4},
                             {2025, 5}, {2025, 6},  {2025, 7},  {2025, 8},
                             {2025, 9}, {2025, 10}, {2025, 11}, {2025, 12},
                             {2026, 1}};
constexpr std::size_t kHeaderLines = 7;

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
       start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string joined(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// The cells of a line (its "\r\n" apart): the date label first.
struct MonthText {
  std::vector<std::vector<std::string>> lines;

  static MonthText of(const std::string& text) {
    MonthText month;
    for (std::string line : split(text, '\n')) {
      if (line.empty()) continue;
      if (line.back() == '\r') line.pop_back();
      month.lines.push_back(split(line, ';'));
    }
    return month;
  }
  std::string text() const {
    std::string out;
    for (const auto& cells : lines) out += joined(cells, ';') + "\r\n";
    return out;
  }
  // `change` on each line of day `day` with its time ("HH:MM"); how many
  // it changed.
  template <typename Change>
  int for_lines_of(int day, Change change) {
    char label[8];
    std::snprintf(label, sizeof label, "%02d/", day);
    int count = 0;
    for (std::size_t i = kHeaderLines; i < lines.size(); ++i) {
      if (!lines[i][0].starts_with(label)) continue;
      count += change(lines[i], lines[i][0].substr(11)) ? 1 : 0;
    }
    return count;
  }
};

constexpr std::size_t kTemperature = 1;
constexpr std::size_t kFirstWind = 9;  // wind speed last, ... 10 min's dirhi
constexpr std::size_t kWindCells = 12;
constexpr std::size_t kIndoorBlock = 40;

std::string cell(const std::string& value) {
  std::string text = " " + value;
  text.resize(6, ' ');
  return text;
}

// Day `day` left with the readings whose time ("HH:MM") `kept` holds; how
// many went.
template <typename Kept>
std::size_t thin_out(MonthText& month, int day, Kept kept) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d/", day);
  const std::size_t before = month.lines.size();
  std::erase_if(month.lines, [&](const std::vector<std::string>& cells) {
    const std::string& label = cells[0];
    return label.size() == 16 && label[2] == '/' && label.starts_with(prefix) &&
           !kept(label.substr(11));
  });
  return before - month.lines.size();
}

// The temperature unobserved through the night, the rain counter still
// answering.
bool night_without_temperature(std::vector<std::string>& cells,
                               const std::string& time) {
  if (time < "02:00" || time > "06:30") return false;
  cells[kTemperature] = cell("----");
  return true;
}

// The month's only frost, and an impossible reading that night.
bool frost_and_impossible_reading(std::vector<std::string>& cells,
                                  const std::string& time) {
  if (time == "01:00") {
    cells[kTemperature] = cell("61.0");
  } else if (time >= "04:00" && time <= "06:30") {
    cells[kTemperature] = cell("-0.6");
  } else {
    return false;
  }
  return true;
}

// The wind of the outdoor suite moved to an anemometer of its own, "ISS 2",
// which measures nothing else.
void move_wind_to_own_transmitter(MonthText& month) {
  for (std::size_t i = 0; i < month.lines.size(); ++i) {
    std::vector<std::string>& cells = month.lines[i];
    std::vector<std::string> wind(cells.begin() + kFirstWind,
                                  cells.begin() + kFirstWind + kWindCells);
    if (i == 0) {
      std::fill(wind.begin(), wind.end(), "      ");
      wind[0] = "ISS 2 ";
      wind[1] = "412399";
    } else if (i >= kHeaderLines) {
      std::fill(cells.begin() + kFirstWind,
                cells.begin() + kFirstWind + kWindCells, cell("----"));
    }
    cells.insert(cells.begin() + kIndoorBlock, wind.begin(), wind.end());
  }
}

class AgreementFolder {
 public:
  AgreementFolder() {
    std::string pattern =
        (fs::temp_directory_path() / "ventrelle-agreement-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    path_ = pattern + "/";
    // The simulator takes about a second a month: the months are made at
    // once.
    std::vector<std::future<std::string>> made_months;
    for (const Month m : kMonths) {
      if (m.year == 2025)
        made_months.push_back(std::async(std::launch::async, made, m));
    }
    std::string january;
    for (std::size_t i = 0; i < std::size(kMonths); ++i) {
      const Month m = kMonths[i];
      // The next January the same as the first, figure for figure: ties.
      MonthText text = MonthText::of(
          m.year == 2025 ? made_months[i].get() : dated(january, 2025, 2026));
      if (m.year == 2025 && m.month == 1) january = text.text();
      edit(m, text);
      std::ofstream(path_ + file_stem(m) + ".txt", std::ios::binary)
          << text.text();
    }
  }
  ~AgreementFolder() { fs::remove_all(path_); }

  RunResult run() const {
    RunOptions options = without_input();
    options.arguments = {kReportClockOption, path_};
    return run_program(VENTRELLE_REPORT_EXE, options);
  }
  std::string read(const std::string& name) const {
    return read_bytes(path_ + name);
  }

 private:
  // The station's local midnight of the 1st, in UTC: the simulator keeps
  // French time, summer time from April to October.
  static std::int64_t start_of(Month m) {
    const int offset = m.month >= 4 && m.month <= 10 ? 2 : 1;
    return days_from_civil(m.year, static_cast<unsigned>(m.month), 1) * 86400 -
           offset * 3600;
  }
  // March a reading each half hour, the other months one an hour.
  static std::string made(Month m) {
    const Month next =
        m.month == 12 ? Month{m.year + 1, 1} : Month{m.year, m.month + 1};
    const std::int64_t start = start_of(m);
    const std::int64_t step = m.month == 3 ? 1800 : 3600;
    RunOptions options = without_input();
    options.arguments = {std::to_string(start),
                         std::to_string((start_of(next) - start) / step),
                         std::to_string(step)};
    const RunResult result = run_program(MONTH_FILE_EXE, options);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return result.out;
  }
  static std::string dated(std::string text, int from, int to) {
    const std::string old_year = "/" + std::to_string(from) + " ";
    const std::string new_year = "/" + std::to_string(to) + " ";
    for (std::size_t at = 0;
         (at = text.find(old_year, at)) != std::string::npos;
         at += new_year.size()) {
      text.replace(at, old_year.size(), new_year);
    }
    return text;
  }
  static void edit(Month m, MonthText& text) {
    if (m.year != 2025) return;
    switch (m.month) {
      case 3:
        // A reading each six hours; one an hour in a month of one each half
        // hour.
        EXPECT_EQ(thin_out(text, 12,
                           [](const std::string& time) {
                             return time.ends_with(":00") &&
                                    std::stoi(time) % 6 == 0;
                           }),
                  44u);
        EXPECT_EQ(thin_out(text, 20,
                           [](const std::string& time) {
                             return time.ends_with(":00");
                           }),
                  24u);
        break;
      case 9:
        move_wind_to_own_transmitter(text);
        break;
      case 10:
        EXPECT_EQ(text.for_lines_of(10, night_without_temperature), 5);
        break;
      case 11:
        EXPECT_EQ(text.for_lines_of(14, frost_and_impossible_reading), 4);
        break;
    }
  }

  std::string path_;
};

TEST(ReportAgreement, EveryFigureTwoPagesShowIsTheSame) {
  const AgreementFolder folder;
  const RunResult result = folder.run();
  ASSERT_EQ(result.exit_status, 0) << result.err;

  Figures figures;
  std::map<Month, Totals> months;
  std::map<int, Totals> years;
  for (const Month m : kMonths) {
    const std::string page = folder.read(file_stem(m) + ".html");
    ASSERT_FALSE(page.empty()) << file_stem(m);
    for (const TableauDay& day : read_tableau(figures, m, page)) {
      months[m].add_day(day, m);
    }
    years[m.year].add(months[m]);
    read_cards(figures, m, page);
    read_climate_section(figures, m, page);
    read_daily_tables(figures, m, page);
  }
  for (const auto& [year, totals] : years) {
    read_year(figures, year,
              folder.read("WLL_" + std::to_string(year) + ".html"));
  }
  read_index(figures, folder.read("WLL_index.html"));
  read_records(figures, folder.read("WLL_records.html"), kMonths);
  // A rank looks at what each month's pages show.
  for (const Month m : kMonths) {
    read_ranks(figures, m, folder.read(file_stem(m) + ".html"), kMonths);
  }
  // Last, so that a count is worked out for each page's definition.
  for (const auto& [m, totals] : months) {
    totals.derive(figures, month_words(m), true);
  }
  for (const auto& [year, totals] : years) {
    totals.derive(figures, "année " + std::to_string(year), false);
  }

  const std::vector<std::string> wrong = figures.disagreements();
  std::string all;
  for (const std::string& line : wrong) all += line + "\n";
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " figures disagree:\n" << all;
}

// The readers compare what a reader would: these hold them to it.
TEST(ReportAgreementReading, NumbersAsShownAndRoundedHalfAwayFromZero) {
  struct Case {
    const char* text;
    std::optional<Decimal> number;
  };
  const Case cases[] = {
      {"min <b>12,8 °C</b> le 02/07", Decimal{128, 1}},
      {"−2,5 °C", Decimal{-25, 1}},
      {"-0,05", Decimal{-5, 2}},
      {"17 520", Decimal{17520, 0}},
      {"17\u202f520 relevés", Decimal{17520, 0}},
      {"3 1", Decimal{3, 0}},
      {"12 345,6", Decimal{123456, 1}},
      {"—", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_in(c.text), c.number) << c.text;
  }
  struct Rounding {
    Decimal from;
    int to;
    Decimal rounded;
  };
  const Rounding roundings[] = {
      {{245, 2}, 1, {25, 1}},   {{-245, 2}, 1, {-25, 1}},
      {{3945, 1}, 0, {395, 0}}, {{1849999, 6}, 1, {18, 1}},
      {{-25, 1}, 0, {-3, 0}},   {{25, 1}, 2, {25, 1}},
  };
  for (const Rounding& r : roundings) {
    EXPECT_EQ(r.from.rounded(r.to), r.rounded) << r.from.text();
  }
  EXPECT_EQ((Decimal{-5, 2}).text(), "-0,05");
}

TEST(ReportAgreementReading, LabelsNameTheirFigureWhateverTheirWording) {
  for (const char* mean :
       {"moyenne 21,1 °C", "Moy. (°C)", "Tm (°C)", "Temp. moy. (°C)",
        "Température (°C) moy.", "(Tn + Tx) / 2"}) {
    EXPECT_TRUE(is_climate_mean(mean)) << mean;
  }
  for (const char* other :
       {"moyenne des relevés 21,1 °C", "Tn moy. (°C)", "Tx moy. (°C)",
        "Vent moyen (km/h) moy.", "Temp. moy. des relevés (°C)",
        "Pluie (%) [pluie en % de la moyenne]"}) {
    EXPECT_FALSE(is_climate_mean(other)) << other;
  }
  EXPECT_EQ(count_definition("jours de gelée (Tn ≤ 0 °C)"), "jours Tn ≤ 0 °C");
  EXPECT_EQ(count_definition("Été [jours d'été, Tx ≥ 25 °C]"),
            "jours Tx ≥ 25 °C");
  EXPECT_EQ(count_definition("nuits (Tn ≤ −5 °C)"), "jours Tn ≤ -5 °C");
  EXPECT_EQ(count_definition("Jours de pluie"), std::nullopt);
  const auto counts = counts_in(
      "jours de gel (Tn ≤ 0 °C) : 3 ; jours de pluie (RR ≥ 1 mm) : 12 ; DJU "
      "de chauffage (base 18 °C) : 394,5. Moyennes sur 30 jours");
  EXPECT_EQ(counts,
            (std::map<std::string, std::string>{{"jours Tn ≤ 0 °C", "3 "},
                                                {"jours RR ≥ 1 mm", "12 "},
                                                {"DJU", "394,5"}}));
}

TEST(ReportAgreementReading, ATableIsReadByItsHeadersOverSpans) {
  const HtmlTable table = parse_table(
      "<table class=\"days\"><thead><tr><th rowspan=\"2\">Jour</th>"
      "<th colspan=\"2\">Température (°C)</th><th title=\"RR ≥ 1 mm\">"
      "Pluie</th></tr><tr><th>min</th><th>max</th><th>jour</th></tr></thead>"
      "<tbody><tr><th><a href=\"WLL_2025-07.html\">01/07</a></th>"
      "<td>13,4</td><td><b>23,4</b></td><td>0,0</td></tr>"
      "<tr><th>02/07</th><td colspan=\"3\">aucun relevé</td></tr></tbody>"
      "<tfoot><tr><th>Moyenne</th><td>13,4</td><td>23,4</td><td></td></tr>"
      "</tfoot></table>");
  EXPECT_EQ(table.headers,
            (std::vector<std::string>{"Jour", "Température (°C) min",
                                      "Température (°C) max",
                                      "Pluie [RR ≥ 1 mm] jour"}));
  ASSERT_EQ(table.body.size(), 2u);
  EXPECT_EQ(table.body[0].cells,
            (std::vector<std::string>{"01/07", "13,4", "23,4", "0,0"}));
  EXPECT_EQ(table.body[0].href, "WLL_2025-07.html");
  EXPECT_EQ(table.body[1].cells.size(), 4u);
  ASSERT_EQ(table.foot.size(), 1u);
  EXPECT_EQ(table.foot[0].cells[1], "13,4");
}

TEST(ReportAgreementReading, FiguresAgreeAsAReaderComparesThem) {
  struct Sighting {
    const char* page;
    const char* text;
    const char* when;
  };
  struct Case {
    std::vector<Sighting> shown;
    std::optional<Decimal> worked_out;
    const char* disagreement;  // nullptr: they agree
  };
  const Case cases[] = {
      {{{"carte", "31,2", ""}, {"tableau", "31,4", ""}, {"année", "31,4", ""}},
       std::nullopt,
       "juillet 2025 Tx : carte 31,2 / tableau 31,4 / année 31,4"},
      // At the rounder page's digits.
      {{{"climatologie", "6,6", ""}, {"année", "7", ""}},
       std::nullopt,
       nullptr},
      {{{"climatologie", "394,5", ""}, {"année", "394", ""}},
       std::nullopt,
       "juillet 2025 Tx : climatologie 394,5 / année 394"},
      // What the days make decides a half that a page rounded.
      {{{"climatologie", "6,5", ""}, {"année", "6", ""}},
       Decimal{645, 2},
       nullptr},
      {{{"tableau", "1,8", ""}},
       Decimal{185, 2},
       "juillet 2025 Tx : tableau 1,8 / jours 1,85"},
      // A dash against a page's figure; not against a worked-out one.
      {{{"tableau", "—", ""}, {"carte", "46,7", ""}},
       std::nullopt,
       "juillet 2025 Tx : tableau — / carte 46,7"},
      {{{"tableau", "—", ""}}, Decimal{467, 1}, nullptr},
      // Dates as far as each page gives them.
      {{{"carte", "30,4", "le 22/07 à 17:00"}, {"année", "30,4", "le 22"}},
       std::nullopt,
       nullptr},
      {{{"carte", "30,4", "le 22/07 à 17:00"}, {"année", "30,4", "le 21"}},
       std::nullopt,
       "juillet 2025 Tx : carte 30,4 le 22/07 à 17:00 / année 30,4 le 21"},
  };
  for (const Case& c : cases) {
    Figures figures;
    for (const Sighting& s : c.shown) {
      figures.add("juillet 2025", "Tx", s.page, s.text, s.when);
    }
    if (c.worked_out)
      figures.derive("juillet 2025", "Tx", "jours", *c.worked_out);
    const std::vector<std::string> lines = figures.disagreements();
    if (c.disagreement == nullptr) {
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{c.disagreement});
    }
  }
}

}  // namespace
}  // namespace ventrelle::test_support
