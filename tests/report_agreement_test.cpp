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
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "format/station_time.h"
#include "support/page_figures.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMonthNames[] = {
    "janvier", "février", "mars",      "avril",   "mai",      "juin",
    "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

struct Month {
  int year;
  int month;
  friend auto operator<=>(const Month&, const Month&) = default;
};

std::string month_words(Month m) {
  return std::string(kMonthNames[m.month - 1]) + " " + std::to_string(m.year);
}

std::string file_stem(Month m) {
  char name[16];
  std::snprintf(name, sizeof name, "WLL_%04d-%02d", m.year, m.month);
  return name;
}

std::optional<Month> month_of_link(const std::string& href) {
  int year = 0;
  int month = 0;
  if (std::sscanf(href.c_str(), "WLL_%4d-%2d.html", &year, &month) != 2) {
    return std::nullopt;
  }
  return Month{year, month};
}

int days_in(Month m) {
  const Month next =
      m.month == 12 ? Month{m.year + 1, 1} : Month{m.year, m.month + 1};
  return static_cast<int>(
      days_from_civil(next.year, static_cast<unsigned>(next.month), 1) -
      days_from_civil(m.year, static_cast<unsigned>(m.month), 1));
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---------------------------------------------------------------------------
// The folder: a year and the January after it, as the recorder writes them
// from the simulator (a reading an hour), with the edges of the
// rules written in by hand.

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
  // The lines of day `day` whose time ("HH:MM") `keep` holds.
  template <typename Keep>
  void for_lines_of(int day, Keep keep) {
    char label[8];
    std::snprintf(label, sizeof label, "%02d/", day);
    for (std::size_t i = kHeaderLines; i < lines.size(); ++i) {
      if (lines[i][0].starts_with(label))
        keep(lines[i], lines[i][0].substr(11));
    }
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

// A day of one reading each six hours, shown "partiel".
void leave_four_readings(MonthText& month, int day) {
  std::vector<std::vector<std::string>> kept;
  for (std::size_t i = 0; i < month.lines.size(); ++i) {
    const std::string& label = month.lines[i][0];
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d/", day);
    const bool dropped =
        i >= kHeaderLines && label.starts_with(prefix) &&
        !(label.substr(14) == "00" && std::stoi(label.substr(11, 2)) % 6 == 0);
    if (!dropped) kept.push_back(month.lines[i]);
  }
  month.lines = std::move(kept);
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
    // The simulator takes half a second a month: the months are made at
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
    options.arguments = {path_};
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
  static std::string made(Month m) {
    const Month next =
        m.month == 12 ? Month{m.year + 1, 1} : Month{m.year, m.month + 1};
    const std::int64_t start = start_of(m);
    RunOptions options = without_input();
    options.arguments = {std::to_string(start),
                         std::to_string((start_of(next) - start) / 3600),
                         "3600"};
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
        leave_four_readings(text, 12);
        break;
      case 9:
        move_wind_to_own_transmitter(text);
        break;
      case 10:
        // The temperature unobserved through the night, the rain counter
        // still answering.
        text.for_lines_of(
            10, [](std::vector<std::string>& cells, const std::string& time) {
              if (time >= "02:00" && time <= "06:30") {
                cells[kTemperature] = cell("----");
              }
            });
        break;
      case 11:
        // The month's only frost, and an impossible reading that night.
        text.for_lines_of(
            14, [](std::vector<std::string>& cells, const std::string& time) {
              if (time == "01:00") cells[kTemperature] = cell("61.0");
              if (time >= "04:00" && time <= "06:30") {
                cells[kTemperature] = cell("-0.6");
              }
            });
        break;
    }
  }

  std::string path_;
};

// ---------------------------------------------------------------------------
// What the pages show, by subject ("juillet 2025") and figure ("Tx la plus
// haute"), with the page each comes from.

// The date and time of an extreme, as far as a page gives it.
struct When {
  int day = 0;
  int month = 0;
  int year = 0;
  std::string time;

  static When in(const std::string& text) {
    static const std::regex kDate(R"((\d{1,2})/(\d{2})(?:/(\d{4}))?)");
    static const std::regex kDay(R"(\ble (\d{1,2})\b)");
    static const std::regex kTime(R"((\d{2}:\d{2}))");
    When when;
    std::smatch match;
    if (text.empty()) return when;
    if (std::regex_search(text, match, kDate)) {
      when.day = std::stoi(match[1]);
      when.month = std::stoi(match[2]);
      if (match[3].matched) when.year = std::stoi(match[3]);
    } else if (std::regex_search(text, match, kDay)) {
      when.day = std::stoi(match[1]);
    }
    if (std::regex_search(text, match, kTime)) {
      when.time = match[1];
    }
    return when;
  }
  bool agrees(const When& other) const {
    const auto same = [](int a, int b) { return a == 0 || b == 0 || a == b; };
    return same(day, other.day) && same(month, other.month) &&
           same(year, other.year) &&
           (time.empty() || other.time.empty() || time == other.time);
  }
  std::string text() const {
    if (day == 0) return {};
    char out[32];
    std::snprintf(out, sizeof out, " le %d", day);
    std::string text = out;
    if (month != 0) {
      std::snprintf(out, sizeof out, "/%02d", month);
      text += out;
    }
    if (year != 0) text += "/" + std::to_string(year);
    if (!time.empty()) text += " à " + time;
    return text;
  }
};

struct Shown {
  std::string page;
  std::optional<Decimal> value;  // none: the page shows a dash
  When when;
  // Worked out from the tableau's days to more digits than any page shows.
  bool derived = false;
};

struct Key {
  std::string subject;
  std::string figure;
  friend auto operator<=>(const Key&, const Key&) = default;
};

class Figures {
 public:
  void add(const std::string& subject, const std::string& figure,
           const std::string& page, const std::string& text,
           const std::string& when = {}) {
    shown_[{subject, figure}].push_back(
        {page, number_in(text), When::in(when), false});
  }
  void derive(const std::string& subject, const std::string& figure,
              const std::string& page, Decimal value, When when = {}) {
    shown_[{subject, figure}].push_back({page, value, when, true});
  }
  // A figure a page should show and that could not be found on it.
  void missing(const std::string& page, const std::string& what) {
    missing_.push_back(what + " introuvable : " + page);
  }
  void wrong(const std::string& line) { missing_.push_back(line); }

  const std::vector<Shown>* find(const std::string& subject,
                                 const std::string& figure) const {
    const auto it = shown_.find({subject, figure});
    return it == shown_.end() ? nullptr : &it->second;
  }
  // The first figure a page shows of `figure`.
  const Shown* first(const std::string& subject,
                     const std::string& figure) const {
    if (const auto* all = find(subject, figure)) {
      for (const Shown& s : *all) {
        if (!s.derived && s.value) return &s;
      }
    }
    return nullptr;
  }

  std::vector<std::string> disagreements() const {
    std::vector<std::string> out = missing_;
    for (const auto& [key, all] : shown_) {
      if (!agree(all)) {
        std::string line = key.subject + " " + key.figure + " :";
        const char* separator = " ";
        for (const Shown& s : all) {
          line += separator + s.page + " " +
                  (s.value ? s.value->text() : std::string("—")) +
                  s.when.text();
          separator = " / ";
        }
        out.push_back(line);
      }
    }
    return out;
  }

 private:
  static bool agree(const std::vector<Shown>& all) {
    int decimals = 99;
    for (const Shown& s : all) {
      if (s.value && !s.derived)
        decimals = std::min(decimals, s.value->decimals);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (std::size_t j = i + 1; j < all.size(); ++j) {
        const Shown& a = all[i];
        const Shown& b = all[j];
        if (a.derived && b.derived) continue;
        // A dash against a figure: only another page's figure disagrees.
        if (!a.value || !b.value) {
          if (a.value.has_value() != b.value.has_value() && !a.derived &&
              !b.derived) {
            return false;
          }
          continue;
        }
        if (!a.when.agrees(b.when)) return false;
        // A worked-out figure against each page at that page's digits; two
        // pages at the digits of the rounder one, as a reader compares them.
        const int digits = a.derived   ? b.value->decimals
                           : b.derived ? a.value->decimals
                                       : decimals;
        if (a.value->rounded(digits) != b.value->rounded(digits)) return false;
      }
    }
    return true;
  }

  std::map<Key, std::vector<Shown>> shown_;
  std::vector<std::string> missing_;
};

// ---------------------------------------------------------------------------
// Which figure a label names, whatever its wording.

// "Tn ≤ 0 °C", the definition of a French count, as the key of the count.
std::optional<std::string> count_definition(const std::string& text) {
  static const std::regex kDefinition(
      R"((Tn|Tx|RR) ?(≤|≥|<|>) ?(-|−)?(\d+(?:,\d+)?) ?(°C|mm))");
  std::smatch match;
  if (!std::regex_search(text, match, kDefinition)) {
    return std::nullopt;
  }
  std::string minus = match[3].matched ? "-" : "";
  return "jours " + std::string(match[1]) + " " + std::string(match[2]) + " " +
         minus + std::string(match[4]) + " " + std::string(match[5]);
}

// The counts of a text "jours de gel (Tn ≤ 0 °C) : 3 ; ... DJU ... : 12,5".
std::map<std::string, std::string> counts_in(const std::string& text) {
  std::map<std::string, std::string> counts;
  static const std::regex kItem(R"(\(([^()]*)\) ?: ?(-?[\d ,]+))");
  static const std::regex kHeating(R"(DJU[^:;]*: ?([\d ,]+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kItem);
       it != std::sregex_iterator(); ++it) {
    if (const auto key = count_definition((*it)[1])) counts[*key] = (*it)[2];
  }
  std::smatch match;
  if (std::regex_search(text, match, kHeating)) {
    counts["DJU"] = match[1];
  }
  return counts;
}

// A day's or a month's mean in the climatological sense, (Tn + Tx) / 2: a
// "moyenne" the page does not say is one of the readings.
bool is_climate_mean(const std::string& header) {
  const std::string label = header.substr(0, header.find(" ["));
  return contains_ignoring_case(label, "moy") &&
         !contains_ignoring_case(label, "relev") &&
         !contains_ignoring_case(label, "Tn") &&
         !contains_ignoring_case(label, "Tx") &&
         !contains_ignoring_case(label, "vent");
}

// ---------------------------------------------------------------------------
// The readers of each page.

constexpr const char* kCard = "carte";
constexpr const char* kClimate = "climatologie";
constexpr const char* kTableau = "tableau";
constexpr const char* kTableauDays = "tableau (ses jours)";
constexpr const char* kDaily = "jour par jour";
constexpr const char* kYear = "année";
constexpr const char* kCalendar = "calendrier";
constexpr const char* kIndex = "index";
constexpr const char* kRecordsPage = "records";

// A day's figures from the tableau, exactly: readings are tenths.
struct TableauDay {
  int day = 0;
  bool counted = true;
  std::optional<Decimal> tn, tx, rain, gust;
  std::string tn_at, tx_at, gust_at;
};

Decimal exact_mean(std::int64_t sum_tenths, std::int64_t count) {
  constexpr std::int64_t kScale = 100000;  // to 10^-6 from tenths
  const std::int64_t scaled = sum_tenths * kScale;
  const std::int64_t half = count / 2;
  return {(scaled >= 0 ? scaled + half : scaled - half) / count, 6};
}

void read_counts(Figures& figures, const std::string& subject,
                 const std::string& page, const std::string& text,
                 const std::string& where) {
  const auto counts = counts_in(text);
  if (counts.size() < 2) figures.missing(where, subject + " comptes");
  for (const auto& [key, value] : counts) {
    figures.add(subject, key, page, value);
  }
}

std::vector<TableauDay> read_tableau(Figures& figures, Month m,
                                     const std::string& page) {
  const std::string subject = month_words(m);
  const std::string where = file_stem(m) + ".html, tableau climatologique";
  const auto sections = elements(page, "section", "class=\"tableau\"");
  if (sections.empty()) {
    figures.missing(where, subject);
    return {};
  }
  const auto tables = elements(sections[0], "table");
  if (tables.empty()) {
    figures.missing(where, subject + " table");
    return {};
  }
  const HtmlTable table = parse_table(tables[0]);
  const auto starts = [&](const char* what) {
    return table.column(
        [&](const std::string& h) { return h.starts_with(what); });
  };
  const auto tn = starts("Tn");
  const auto tx = starts("Tx");
  const auto mean = table.column(is_climate_mean);
  const auto rain = table.column([](const std::string& h) {
    return h.starts_with("RR") || contains(h, "Pluie");
  });
  const auto gust = starts("Rafale");
  for (const auto& [column, name] :
       {std::pair{tn, "Tn"}, {tx, "Tx"}, {rain, "RR"}, {gust, "Rafale"}}) {
    if (!column) figures.missing(where, subject + " colonne " + name);
  }
  std::vector<TableauDay> days;
  const auto at_after = [](const TableRow& row, std::optional<std::size_t> c) {
    return c && *c + 1 < row.cells.size() ? row.cells[*c + 1] : std::string();
  };
  for (const TableRow& row : table.body) {
    if (row.cells.empty()) continue;
    TableauDay day;
    day.day = std::atoi(row.cells[0].c_str());
    day.counted = !contains(row.cells[0], "*");
    const auto value = [&](std::optional<std::size_t> c) {
      return c && *c < row.cells.size() ? number_in(row.cells[*c])
                                        : std::optional<Decimal>();
    };
    day.tn = value(tn);
    day.tx = value(tx);
    day.rain = value(rain);
    day.gust = value(gust);
    day.tn_at = at_after(row, tn);
    day.tx_at = at_after(row, tx);
    if (gust) {
      for (std::size_t c = *gust + 1; c < row.cells.size(); ++c) {
        if (contains(row.cells[c], ":")) {
          day.gust_at = row.cells[c];
          break;
        }
      }
    }
    const std::string d = " du " + std::to_string(day.day);
    const auto text = [&](std::optional<std::size_t> c) {
      return c && *c < row.cells.size() ? row.cells[*c] : std::string();
    };
    if (row.cells.size() > 2) {
      figures.add(subject, "Tn" + d, kTableau, text(tn));
      figures.add(subject, "Tx" + d, kTableau, text(tx));
      if (mean) figures.add(subject, "Tm" + d, kTableau, text(mean));
      figures.add(subject, "RR" + d, kTableau, text(rain));
      figures.add(subject, "rafale" + d, kTableau, text(gust));
    }
    if (day.tn && day.tx) {
      figures.derive(subject, "Tm" + d, kTableauDays,
                     {(day.tn->units + day.tx->units) * 5, 2});
    }
    days.push_back(day);
  }
  for (const TableRow& row : table.foot) {
    if (row.cells.empty()) continue;
    const auto text = [&](std::optional<std::size_t> c) {
      return c && *c < row.cells.size() ? row.cells[*c] : std::string();
    };
    figures.add(subject, "Tn moyenne", kTableau, text(tn));
    figures.add(subject, "Tx moyenne", kTableau, text(tx));
    if (mean) figures.add(subject, "Tm", kTableau, text(mean));
    figures.add(subject, "pluie", kTableau, text(rain));
  }
  if (table.foot.empty()) figures.missing(where, subject + " ligne du mois");
  for (const auto paragraph : elements(sections[0], "p")) {
    const std::string text = plain_text(paragraph);
    if (contains(text, "DJU"))
      read_counts(figures, subject, kTableau, text, where);
  }
  return days;
}

// The figures the tableau's days make, to every digit: what the month's
// figures are, whatever page shows them.
struct Totals {
  std::int64_t tn_sum = 0, tn_count = 0, tx_sum = 0, tx_count = 0;
  std::int64_t tm_sum = 0, tm_count = 0, rain = 0, heating = 0;
  std::map<std::string, std::int64_t> counts;
  std::optional<Decimal> lowest, highest, gust;
  When lowest_at, highest_at, gust_at;

  void add_day(const TableauDay& day, Month m) {
    const When date{day.day, m.month, m.year, {}};
    if (day.tn && (!lowest || day.tn->units < lowest->units)) {
      lowest = day.tn;
      lowest_at = date;
      lowest_at.time = day.tn_at;
    }
    if (day.tx && (!highest || day.tx->units > highest->units)) {
      highest = day.tx;
      highest_at = date;
      highest_at.time = day.tx_at;
    }
    if (day.gust && (!gust || day.gust->units > gust->units)) {
      gust = day.gust;
      gust_at = date;
      gust_at.time = day.gust_at;
    }
    if (!day.counted) return;
    if (day.tn) {
      tn_sum += day.tn->units;
      ++tn_count;
      counts["jours Tn ≤ 0 °C"] += day.tn->units <= 0;
      counts["jours Tn ≥ 20 °C"] += day.tn->units >= 200;
    }
    if (day.tx) {
      tx_sum += day.tx->units;
      ++tx_count;
      counts["jours Tx ≤ 0 °C"] += day.tx->units <= 0;
      counts["jours Tx ≥ 25 °C"] += day.tx->units >= 250;
      counts["jours Tx ≥ 30 °C"] += day.tx->units >= 300;
    }
    if (day.tn && day.tx) {
      tm_sum += day.tn->units + day.tx->units;
      ++tm_count;
      // In twentieths of a degree: 18 °C is 360.
      heating += std::max<std::int64_t>(0, 360 - day.tn->units - day.tx->units);
    }
    if (day.rain) {
      rain += day.rain->units;
      counts["jours RR ≥ 1 mm"] += day.rain->units >= 10;
    }
  }
  void add(const Totals& other) {
    tn_sum += other.tn_sum;
    tn_count += other.tn_count;
    tx_sum += other.tx_sum;
    tx_count += other.tx_count;
    tm_sum += other.tm_sum;
    tm_count += other.tm_count;
    rain += other.rain;
    heating += other.heating;
    for (const auto& [key, count] : other.counts) counts[key] += count;
    if (other.lowest && (!lowest || other.lowest->units < lowest->units)) {
      lowest = other.lowest;
      lowest_at = other.lowest_at;
    }
    if (other.highest && (!highest || other.highest->units > highest->units)) {
      highest = other.highest;
      highest_at = other.highest_at;
    }
    if (other.gust && (!gust || other.gust->units > gust->units)) {
      gust = other.gust;
      gust_at = other.gust_at;
    }
  }
  void derive(Figures& figures, const std::string& subject, bool month) const {
    if (tn_count > 0) {
      figures.derive(subject, "Tn moyenne", kTableauDays,
                     exact_mean(tn_sum, tn_count));
    }
    if (tx_count > 0) {
      figures.derive(subject, "Tx moyenne", kTableauDays,
                     exact_mean(tx_sum, tx_count));
    }
    if (month && tm_count > 0) {
      figures.derive(subject, "Tm", kTableauDays,
                     exact_mean(tm_sum, tm_count * 2));
    }
    figures.derive(subject, "pluie", kTableauDays, {rain, 1});
    figures.derive(subject, "DJU", kTableauDays, {heating * 5, 2});
    for (const auto& [key, count] : counts) {
      figures.derive(subject, key, kTableauDays, {count, 0});
    }
    if (lowest) {
      figures.derive(subject, "Tn la plus basse", kTableauDays, *lowest,
                     lowest_at);
    }
    if (highest) {
      figures.derive(subject, "Tx la plus haute", kTableauDays, *highest,
                     highest_at);
    }
    if (gust) figures.derive(subject, "rafale", kTableauDays, *gust, gust_at);
  }
};

// The "En bref" cards: the outdoor suites' and the barometer's.
void read_cards(Figures& figures, Month m, const std::string& page) {
  const std::string subject = month_words(m);
  const std::string where = file_stem(m) + ".html, En bref";
  bool temperature = false;
  bool rain = false;
  for (const auto card : elements(page, "div", "class=\"card\"")) {
    const auto titles = elements(card, "dt");
    const auto values = elements(card, "dd");
    for (std::size_t i = 0; i < titles.size() && i < values.size(); ++i) {
      const std::string title = plain_text(titles[i]);
      const std::string_view dd = values[i];
      std::vector<std::string> parts;
      for (std::size_t start = 0;;) {
        const std::size_t br = dd.find("<br>", start);
        parts.push_back(plain_text(dd.substr(start, br - start)));
        if (br == std::string_view::npos) break;
        start = br + 4;
      }
      for (const std::string& part : parts) {
        const auto is = [&](const char* label) {
          return part.starts_with(label);
        };
        if (title == "Température") {
          temperature = true;
          if (is("min"))
            figures.add(subject, "Tn la plus basse", kCard, part, part);
          if (is("max"))
            figures.add(subject, "Tx la plus haute", kCard, part, part);
          if (is_climate_mean(part)) figures.add(subject, "Tm", kCard, part);
        } else if (contains(title, "Pluie")) {
          // What follows is the station's own counter, another figure.
          rain = true;
          if (&part == &parts.front())
            figures.add(subject, "pluie", kCard, part);
        } else if (contains(title, "Rafale")) {
          figures.add(subject, "rafale", kCard, part, part);
        } else if (contains(title, "Pression") && !contains(title, "absolue")) {
          if (is("min"))
            figures.add(subject, "pression min", kCard, part, part);
          if (is("max"))
            figures.add(subject, "pression max", kCard, part, part);
        }
      }
    }
  }
  if (!temperature) figures.missing(where, subject + " Température");
  if (!rain) figures.missing(where, subject + " Pluie du mois");
}

void read_climate_section(Figures& figures, Month m, const std::string& page) {
  const std::string where = file_stem(m) + ".html, climatologie du mois";
  const auto sections = elements(page, "section", "class=\"climate\"");
  if (sections.empty()) {
    figures.missing(where, month_words(m));
    return;
  }
  read_counts(figures, month_words(m), kClimate, plain_text(sections[0]),
              where);
}

// "Jour par jour": a day's figures and the month's below them.
void read_daily_tables(Figures& figures, Month m, const std::string& page) {
  const std::string subject = month_words(m);
  const auto tables = elements(page, "table", "class=\"days\"");
  if (tables.empty()) {
    figures.missing(file_stem(m) + ".html, jour par jour", subject);
  }
  for (const auto html : tables) {
    const HtmlTable table = parse_table(html);
    const auto temperature = [&](const char* statistic) {
      return table.column([&](const std::string& h) {
        return h.starts_with("Température") && !contains(h, "intérieure") &&
               (statistic == nullptr ? is_climate_mean(h)
                                     : h.ends_with(statistic));
      });
    };
    const auto tn = temperature(" min");
    const auto tx = temperature(" max");
    const auto mean = temperature(nullptr);
    const auto rain = table.column(
        [](const std::string& h) { return h.starts_with("Pluie"); });
    const auto gust = table.column([](const std::string& h) {
      return h.starts_with("Rafale") && h.ends_with("max");
    });
    const auto put = [&](const TableRow& row, std::optional<std::size_t> c,
                         const std::string& figure) {
      if (c && *c < row.cells.size()) {
        figures.add(subject, figure, kDaily, row.cells[*c]);
      }
    };
    for (const TableRow& row : table.body) {
      if (row.cells.size() < 2 || contains(row.cells[1], "aucun")) continue;
      const std::string d =
          " du " + std::to_string(std::atoi(row.cells[0].c_str()));
      put(row, tn, "Tn" + d);
      put(row, tx, "Tx" + d);
      put(row, mean, "Tm" + d);
      put(row, rain, "RR" + d);
      put(row, gust, "rafale" + d);
    }
    for (const TableRow& row : table.foot) {
      if (row.cells.empty()) continue;
      const std::string& heading = row.cells[0];
      if (contains(heading, "Moyenne")) {
        put(row, tn, "Tn moyenne");
        put(row, tx, "Tx moyenne");
        put(row, mean, "Tm");
      } else if (contains(heading, "Extrêmes")) {
        put(row, tn, "Tn la plus basse");
        put(row, tx, "Tx la plus haute");
        put(row, gust, "rafale");
      } else if (contains(heading, "Total")) {
        put(row, rain, "pluie");
      } else if (const auto key = count_definition(heading)) {
        put(row, rain, *key);
      } else if (contains(heading, "pluie")) {
        put(row, rain, "jours RR ≥ 1 mm");
      }
    }
  }
}

// The year's table of months, its total row and its calendars' tooltips.
void read_year(Figures& figures, int year, const std::string& page) {
  const std::string where = "WLL_" + std::to_string(year) + ".html";
  const std::string subject = "année " + std::to_string(year);
  const auto tables = elements(page, "table", "class=\"months\"");
  if (tables.empty()) {
    figures.missing(where, "tableau des mois");
    return;
  }
  const HtmlTable table = parse_table(tables[0]);
  std::string notes;
  for (const auto p : elements(page, "p", "class=\"sub\""))
    notes += plain_text(p);
  struct Column {
    std::size_t index;
    std::string figure;
  };
  std::vector<Column> columns;
  for (std::size_t c = 1; c < table.headers.size(); ++c) {
    const std::string& h = table.headers[c];
    std::string figure;
    if (h.starts_with("Tn") && contains(h, "moy"))
      figure = "Tn moyenne";
    else if (h.starts_with("Tx") && contains(h, "moy"))
      figure = "Tx moyenne";
    else if (h.starts_with("Tn") && contains(h, "bas"))
      figure = "Tn la plus basse";
    else if (h.starts_with("Tx") && contains(h, "haut"))
      figure = "Tx la plus haute";
    else if (h.starts_with("Pluie") && !contains(h, "%"))
      figure = "pluie";
    else if (h.starts_with("DJU"))
      figure = "DJU";
    else if (is_climate_mean(h) && !contains(h, "Écart"))
      figure = "Tm";
    else if (const auto key = count_definition(h))
      figure = *key;
    else {
      // A count's header may give its definition in the note under the table.
      const std::string name = h.substr(0, h.find(" ["));
      const std::size_t at = notes.find(name + " : ");
      if (at != std::string::npos) {
        if (const auto noted = count_definition(notes.substr(at, 80)))
          figure = *noted;
      }
    }
    if (!figure.empty()) columns.push_back({c, figure});
  }
  for (const char* wanted :
       {"Tn moyenne", "Tx moyenne", "Tn la plus basse", "Tx la plus haute",
        "pluie", "DJU", "jours RR ≥ 1 mm", "jours Tn ≤ 0 °C"}) {
    if (std::none_of(columns.begin(), columns.end(),
                     [&](const Column& c) { return c.figure == wanted; })) {
      figures.missing(where, std::string("colonne ") + wanted);
    }
  }
  const auto put_row = [&](const TableRow& row, const std::string& on) {
    for (const Column& c : columns) {
      if (c.index >= row.cells.size()) continue;
      const std::string& text = row.cells[c.index];
      figures.add(on, c.figure, kYear, text,
                  contains(c.figure, "plus") ? text : std::string());
    }
  };
  for (const TableRow& row : table.body) {
    if (const auto m = month_of_link(row.href)) put_row(row, month_words(*m));
  }
  for (const TableRow& row : table.foot) put_row(row, subject);
  if (table.foot.empty()) figures.missing(where, "ligne de l'année");

  // A day's tooltip on the calendars: "3 janvier : moyenne 1,1 °C (Tn -1,9,
  // Tx 4,0)", coloured by the class the legend gives the shown mean.
  static const std::regex kTooltip(R"(^(\d{1,2}) (\S+) : (.*)$)");
  static const std::regex kMean(R"(moyenne ([-−]?\d+(?:,\d+)?))");
  static const std::regex kTn(R"(\bTn ([-−]?\d+(?:,\d+)?))");
  static const std::regex kTx(R"(\bTx ([-−]?\d+(?:,\d+)?))");
  static const std::regex kRain(R"((\d+(?:,\d+)?) ?mm)");
  for (const auto figure : elements(page, "figure", "class=\"calendar\"")) {
    struct Class {
      std::string name;
      std::optional<Decimal> from, to;
    };
    std::vector<Class> legend;
    for (const auto li : elements(figure, "li")) {
      const std::string text = plain_text(li);
      const auto swatch = elements(li, "span");
      if (swatch.empty()) continue;
      std::string name = attribute(swatch[0], "class");
      name = name.substr(name.rfind(' ') + 1);
      Class c{name, {}, {}};
      if (text.starts_with("moins de"))
        c.to = number_in(text);
      else if (contains(text, "et plus"))
        c.from = number_in(text);
      else if (contains(text, " à ")) {
        c.from = number_in(text);
        c.to = number_in(text.substr(text.find(" à ")));
      }
      legend.push_back(c);
    }
    for (const auto rect : elements(figure, "rect", "class=\"cell")) {
      const std::string title = plain_text(rect);
      std::smatch match;
      if (!std::regex_match(title, match, kTooltip)) continue;
      const auto name = std::find(std::begin(kMonthNames),
                                  std::end(kMonthNames), match[2].str());
      if (name == std::end(kMonthNames)) continue;
      const std::string on = month_words(
          {year, static_cast<int>(name - std::begin(kMonthNames)) + 1});
      const std::string d = " du " + match[1].str();
      const std::string rest = match[3];
      std::smatch part;
      if (std::regex_search(rest, part, kMean)) {
        figures.add(on, "Tm" + d, kCalendar, part[1]);
        // Its colour is that of the mean it shows.
        const std::string cls = attribute(rect, "class");
        const auto shown = number_in(part[1].str());
        for (const Class& c : legend) {
          if (!contains(cls, " " + c.name) || !shown) continue;
          const auto tenths = [](const Decimal& v) {
            return v.rounded(1).units * (v.decimals == 0 ? 10 : 1);
          };
          if ((c.from && tenths(*shown) < tenths(*c.from)) ||
              (c.to && tenths(*shown) >= tenths(*c.to))) {
            figures.wrong(where + " : " + on + d + " coloré « " + c.name +
                          " » pour une moyenne montrée de " + shown->text() +
                          " °C");
          }
        }
      }
      if (std::regex_search(rest, part, kTn)) {
        figures.add(on, "Tn" + d, kCalendar, part[1]);
      }
      if (std::regex_search(rest, part, kTx)) {
        figures.add(on, "Tx" + d, kCalendar, part[1]);
      }
      if (std::regex_search(rest, part, kRain)) {
        figures.add(on, "RR" + d, kCalendar, part[1]);
      }
    }
  }
}

void read_index(Figures& figures, const std::string& page) {
  const auto tables = elements(page, "table", "class=\"months\"");
  if (tables.empty()) {
    figures.missing("WLL_index.html", "tableau des mois");
    return;
  }
  const HtmlTable table = parse_table(tables[0]);
  struct Column {
    std::size_t index;
    std::string figure;
  };
  std::vector<Column> columns;
  for (std::size_t c = 1; c < table.headers.size(); ++c) {
    const std::string& h = table.headers[c];
    std::string figure;
    if (h.starts_with("Temp") && contains(h, "min"))
      figure = "Tn la plus basse";
    else if (h.starts_with("Temp") && contains(h, "max"))
      figure = "Tx la plus haute";
    else if (h.starts_with("Temp") && is_climate_mean(h))
      figure = "Tm";
    else if (h.starts_with("Pluie"))
      figure = "pluie";
    else if (h.starts_with("Rafale"))
      figure = "rafale";
    else if (h.starts_with("Pression") && contains(h, "min"))
      figure = "pression min";
    else if (h.starts_with("Pression") && contains(h, "max"))
      figure = "pression max";
    if (!figure.empty()) columns.push_back({c, figure});
  }
  if (columns.size() < 4)
    figures.missing("WLL_index.html", "colonnes des mois");
  for (const TableRow& row : table.body) {
    std::string subject;
    if (const auto m = month_of_link(row.href)) {
      subject = month_words(*m);
    } else if (!row.cells.empty() && row.cells[0].starts_with("Année")) {
      subject = "année " + std::to_string(std::atoi(row.cells[0].c_str() + 7));
    } else {
      continue;
    }
    for (const Column& c : columns) {
      if (c.index < row.cells.size()) {
        figures.add(subject, c.figure, kIndex, row.cells[c.index]);
      }
    }
  }
}

// What a record says, and among which months it is the highest or lowest.
struct Record {
  const char* label;
  const char* figure;  // nullptr: a day's rain
  bool highest;
};
constexpr Record kRecords[] = {
    {"Température la plus haute", "Tx la plus haute", true},
    {"Température la plus basse", "Tn la plus basse", false},
    {"Rafale", "rafale", true},
    {"Jour le plus pluvieux", nullptr, true},
    {"Mois le plus pluvieux", "pluie", true},
    {"Mois le plus sec", "pluie", false},
    {"Pression la plus haute", "pression max", true},
    {"Pression la plus basse", "pression min", false},
    {"Mois le plus chaud", "Tm", true},
    {"Mois le plus froid", "Tm", false},
};

// Each record shown as a figure of the month it names, and checked to be
// the highest or lowest of what the other pages show for its months; a tie
// must be said.
void read_records(Figures& figures, const std::string& page,
                  std::vector<std::string>& wrong) {
  std::vector<std::pair<std::string, std::string_view>> scopes;
  for (const auto section : elements(page, "section")) {
    if (section.find("<section", 1) != std::string_view::npos) continue;
    const auto headings = elements(section, "h2");
    if (headings.empty() || elements(section, "table").empty()) continue;
    scopes.emplace_back(plain_text(headings[0]), section);
  }
  if (scopes.size() < 2) figures.missing("WLL_records.html", "sections");
  for (const auto& [heading, section] : scopes) {
    int calendar_month = 0;
    for (int m = 1; m <= 12; ++m) {
      if (heading.ends_with(kMonthNames[m - 1])) calendar_month = m;
    }
    std::vector<Month> candidates;
    for (const Month m : kMonths) {
      if (calendar_month == 0 || m.month == calendar_month)
        candidates.push_back(m);
    }
    const HtmlTable table = parse_table(elements(section, "table")[0]);
    for (const TableRow& row : table.body) {
      if (row.cells.size() < 3) continue;
      const Record* record = nullptr;
      for (const Record& r : kRecords) {
        if (row.cells[0].starts_with(r.label)) record = &r;
      }
      if (record == nullptr) continue;
      const auto named = month_of_link(row.href);
      if (!named) {
        // A record without a month: none of its months shows the figure.
        if (candidates.size() == 1 && record->figure) {
          figures.add(month_words(candidates[0]), record->figure,
                      std::string(kRecordsPage) + " (" + heading + ")",
                      row.cells[1]);
        } else {
          figures.wrong("records (" + heading + ") " + row.cells[0] + " : " +
                        row.cells[1] + " sans mois nommé");
        }
        continue;
      }
      const std::string date = row.cells[2];
      const auto value = number_in(row.cells[1]);
      std::string figure = record->figure ? record->figure : "";
      if (!record->figure) {
        figure = "RR du " + std::to_string(When::in(date).day);
      }
      figures.add(month_words(*named), figure,
                  std::string(kRecordsPage) + " (" + heading + ")",
                  row.cells[1], record->figure ? date : std::string());
      if (!value) continue;
      // The best of what the months' pages show, at the record's digits.
      std::optional<Decimal> best;
      std::string best_page;
      std::vector<std::string> holders;
      for (const Month m : candidates) {
        std::vector<std::string> names = {figure};
        if (!record->figure) {
          names.clear();
          for (int d = 1; d <= days_in(m); ++d) {
            names.push_back("RR du " + std::to_string(d));
          }
        }
        for (const std::string& name : names) {
          const Shown* shown = figures.first(month_words(m), name);
          if (!shown) continue;
          const Decimal v = shown->value->rounded(value->decimals);
          if (best && v == *best) holders.push_back(month_words(m));
          if (!best || (record->highest ? v.units > best->units
                                        : v.units < best->units)) {
            best = v;
            best_page = shown->page;
            holders = {month_words(m)};
          }
        }
      }
      holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
      if (best && *best != value->rounded(best->decimals)) {
        wrong.push_back("records (" + heading + ") " + row.cells[0] + " : " +
                        row.cells[1] + " (" + month_words(*named) +
                        ") alors que " + holders[0] + " montre " +
                        best->text());
      }
      const std::string said =
          plain_text(row.html[1]) + plain_text(row.html[2]);
      if (holders.size() > 1 && !contains_ignoring_case(said, "égalité") &&
          !contains_ignoring_case(said, "ex æquo") &&
          elements(row.html[2], "a").size() < holders.size()) {
        std::string all;
        for (const std::string& h : holders)
          all += (all.empty() ? "" : ", ") + h;
        wrong.push_back("records (" + heading + ") " + row.cells[0] + " : " +
                        row.cells[1] + " nomme " + month_words(*named) +
                        " seul, à égalité avec " + all);
      }
    }
  }
}

TEST(ReportAgreement, EveryFigureTwoPagesShowIsTheSame) {
  const AgreementFolder folder;
  const RunResult result = folder.run();
  ASSERT_EQ(result.exit_status, 0) << result.err;

  Figures figures;
  std::map<int, Totals> years;
  for (const Month m : kMonths) {
    const std::string page = folder.read(file_stem(m) + ".html");
    ASSERT_FALSE(page.empty()) << file_stem(m);
    Totals totals;
    for (const TableauDay& day : read_tableau(figures, m, page)) {
      totals.add_day(day, m);
    }
    totals.derive(figures, month_words(m), true);
    years[m.year].add(totals);
    read_cards(figures, m, page);
    read_climate_section(figures, m, page);
    read_daily_tables(figures, m, page);
  }
  for (const auto& [year, totals] : years) {
    totals.derive(figures, "année " + std::to_string(year), false);
    read_year(figures, year,
              folder.read("WLL_" + std::to_string(year) + ".html"));
  }
  read_index(figures, folder.read("WLL_index.html"));
  std::vector<std::string> wrong;
  read_records(figures, folder.read("WLL_records.html"), wrong);

  for (const std::string& line : figures.disagreements()) wrong.push_back(line);
  std::string all;
  for (const std::string& line : wrong) all += line + "\n";
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " figures disagree:\n" << all;
}

}  // namespace
}  // namespace ventrelle::test_support
