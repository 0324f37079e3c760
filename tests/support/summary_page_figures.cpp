/*
 * Reads the year, index and records pages into a shared Figures, and checks the rankings a month's
 * page claims. Table headers are first turned into figure names, then each row's cells are added
 * under the month or year the row stands for, so that other pages' values meet them under the same
 * key. Calendar tooltips are read day by day and their colours checked against the legend. The
 * checks of records and ranks look up figures already gathered, so the pages showing the months'
 * figures must be read before `read_records` and `read_ranks`; a month with no gathered figure is
 * left out of the comparison.
 */
#include "support/summary_page_figures.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <vector>

namespace ventrelle::test_support {

namespace {

constexpr const char* kYear = "année";
constexpr const char* kCalendar = "calendrier";
constexpr const char* kIndex = "index";

struct Column {
  std::size_t index;
  std::string figure;
};

// The figure a column of a year's table holds, by its header or, for a
// count named in short, by the definition the note under the table gives.
std::string year_figure(const std::string& h, const std::string& notes) {
  // An empty result tells the caller to ignore the column. The order of the tests matters: "Écart"
  // is turned away before the test for a mean, so that a deviation from a mean is not taken for
  // the mean itself.
  if (h.starts_with("Tn") && contains(h, "moy")) return "Tn moyenne";
  if (h.starts_with("Tx") && contains(h, "moy")) return "Tx moyenne";
  if (h.starts_with("Tn") && contains(h, "bas")) return "Tn la plus basse";
  if (h.starts_with("Tx") && contains(h, "haut")) return "Tx la plus haute";
  if (h.starts_with("Pluie")) return contains(h, "%") ? "" : "pluie";
  // The title after " [" is cut off so that only the label decides between heating and cooling
  // degree days.
  if (h.starts_with("DJU")) return degree_days_key(h.substr(0, h.find(" [")));
  if (contains(h, "Écart")) return "";
  if (is_climate_mean(h)) return "Tm";
  if (const auto key = count_definition(h)) return *key;
  const std::string name = h.substr(0, h.find(" ["));
  // A short header such as "Gel" is looked up as "Gel : " in the notes, and the definition is
  // sought only in the 80 bytes from there, which limits how far it can stray into the note of
  // another column.
  const std::size_t at = notes.find(name + " : ");
  if (at == std::string::npos) return "";
  return count_definition(notes.substr(at, 80)).value_or("");
}

// As in `year_figure`, an empty result means the column is ignored. Averages of Tn or Tx are left
// out here, so they cannot be mistaken for the month's extremes.
std::string index_figure(const std::string& h) {
  if (h.starts_with("Temp") && contains(h, "min")) return "Tn la plus basse";
  if (h.starts_with("Temp") && contains(h, "max")) return "Tx la plus haute";
  if (h.starts_with("Tn") && !contains(h, "moy")) return "Tn la plus basse";
  if (h.starts_with("Tx") && !contains(h, "moy")) return "Tx la plus haute";
  if ((h.starts_with("Temp") || h.starts_with("Tm")) && is_climate_mean(h)) {
    return "Tm";
  }
  if (h.starts_with("Pluie")) return "pluie";
  if (h.starts_with("Rafale")) return "rafale";
  if (h.starts_with("Pression") && contains(h, "min")) return "pression min";
  if (h.starts_with("Pression") && contains(h, "max")) return "pression max";
  return "";
}

void add_row(Figures& figures, const TableRow& row, const std::string& subject,
             const std::vector<Column>& columns, const char* page) {
  for (const Column& c : columns) {
    // A row may have fewer cells than the table has headers; the figures it lacks are not added,
    // not even as dashes.
    if (c.index >= row.cells.size()) continue;
    const std::string& text = row.cells[c.index];
    // An extreme's cell gives its day: "-2,3 le 2".
    figures.add(subject, c.figure, page, text,
                contains(c.figure, " plus ") ? text : std::string());
  }
}

// A class of a calendar's legend: "0 à 5 °C" is [0, 5).
struct LegendClass {
  std::string name;
  std::optional<Decimal> from, to;

  // Both sides are compared in tenths, so a bound written without decimals is scaled: 5 becomes
  // 50. A mean of 4,9 (49) is then inside "0 à 5 °C" and 5,0 (50) is not. A bound that is absent
  // leaves that side open.
  bool holds(const Decimal& value) const {
    const auto tenths = [](const Decimal& v) {
      return v.decimals == 0 ? v.units * 10 : v.rounded(1).units;
    };
    return !(from && tenths(value) < tenths(*from)) &&
           !(to && tenths(value) >= tenths(*to));
  }
};

std::vector<LegendClass> legend_of(std::string_view figure) {
  std::vector<LegendClass> legend;
  for (const auto li : elements(figure, "li")) {
    const std::string text = plain_text(li);
    const auto swatch = elements(li, "span");
    if (swatch.empty()) continue;
    std::string name = attribute(swatch[0], "class");
    // The class name is the last word of the swatch's class attribute. With a single word, `rfind`
    // gives npos, and adding 1 wraps to 0, which keeps the whole word.
    LegendClass c{name.substr(name.rfind(' ') + 1), {}, {}};
    if (text.starts_with("moins de")) {
      c.to = number_in(text);
    } else if (contains(text, "et plus")) {
      c.from = number_in(text);
    } else if (contains(text, " à ")) {
      c.from = number_in(text);
      // The search for the upper bound starts at " à ", past the lower one: "0 à 5 °C" gives 0,
      // then 5. A text of none of the three forms leaves both bounds open, so such a class holds
      // every value.
      c.to = number_in(text.substr(text.find(" à ")));
    }
    legend.push_back(c);
  }
  return legend;
}

// A day's tooltip on the calendars, "3 janvier : moyenne 1,1 °C (Tn -1,9,
// Tx 4,0)" or "3 janvier : 2,4 mm", its square coloured by the class the
// legend gives the mean it shows.
void read_calendars(Figures& figures, int year, const std::string& page) {
  static const std::regex kTooltip(R"(^(\d{1,2}) (\S+) : (.*)$)");
  static const std::regex kMean(R"(moyenne ([-−]?\d+(?:,\d+)?))");
  static const std::regex kTn(R"(\bTn ([-−]?\d+(?:,\d+)?))");
  static const std::regex kTx(R"(\bTx ([-−]?\d+(?:,\d+)?))");
  static const std::regex kRain(R"((\d+(?:,\d+)?) ?mm)");
  const std::string where = "WLL_" + std::to_string(year) + ".html";
  for (const auto figure : with_class(page, "figure", "calendar")) {
    const std::vector<LegendClass> legend = legend_of(figure);
    for (const auto rect : with_class(figure, "rect", "cell")) {
      const std::string title = plain_text(rect);
      std::smatch match;
      // Cells whose text is not a day's tooltip, or whose month name is unknown, are skipped
      // without a note.
      if (!std::regex_match(title, match, kTooltip)) continue;
      const auto name = std::find(std::begin(kMonthNames),
                                  std::end(kMonthNames), match[2].str());
      if (name == std::end(kMonthNames)) continue;
      const std::string on = month_words(
          {year, static_cast<int>(name - std::begin(kMonthNames)) + 1});
      const std::string d = " du " + match[1].str();
      const std::string rest = match[3];
      // The flag is stored as an ordinary figure, "1" or "0", so that a page calling the same day
      // complete shows up as a disagreement like any other.
      figures.add(on, kIncomplete + d, kCalendar,
                  contains(attribute(rect, "class"), "partial") ? "1" : "0");
      std::smatch part;
      if (std::regex_search(rest, part, kMean)) {
        figures.add(on, "Tm" + d, kCalendar, part[1]);
        // Names are matched with a space on both sides so that "c1" is not found within "c10"; the
        // space added here lets the last class of the attribute match too.
        const std::string classes = attribute(rect, "class") + " ";
        const auto shown = number_in(part[1].str());
        for (const LegendClass& c : legend) {
          if (shown && contains(classes, " " + c.name + " ") &&
              !c.holds(*shown)) {
            figures.wrong(where + " : " + on + d + " coloré « " + c.name +
                          " » pour une moyenne montrée de " + shown->text() +
                          " °C");
          }
        }
      }
      // Each calendar's tooltip holds only some of these, and only what is found is added. "3
      // janvier : moyenne 1,1 °C (Tn -1,9, Tx 4,0)" gives "Tm du 3", "Tn du 3" and "Tx du 3", and
      // no rain.
      for (const auto& [pattern, figure_name] :
           {std::pair{&kTn, "Tn"}, {&kTx, "Tx"}, {&kRain, "RR"}}) {
        if (std::regex_search(rest, part, *pattern)) {
          figures.add(on, figure_name + d, kCalendar, part[1]);
        }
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
// Labels are matched as the start of a row's first cell. Each record listed here is also expected
// in every records table, so a new entry makes `read_records` report the tables that lack it.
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

// The highest or lowest of what the months' pages show of a record's
// figure, at the record's digits, and the months that show it.
struct Best {
  std::optional<Decimal> value;
  std::string page;
  std::vector<std::string> months;
};

// Values are rounded to the same number of decimals before they are compared, which is what allows
// `units` to be compared directly. For a day's rain, `figure` is not used: all days of each
// candidate month are searched.
Best best_of(const Figures& figures, const Record& record,
             const std::string& figure, int decimals,
             const std::vector<Month>& candidates) {
  Best best;
  for (const Month m : candidates) {
    std::vector<std::string> names = {figure};
    if (record.figure == nullptr) {
      names.clear();
      for (int d = 1; d <= days_in(m); ++d) {
        names.push_back("RR du " + std::to_string(d));
      }
    }
    for (const std::string& name : names) {
      const Shown* shown = figures.first(month_words(m), name);
      if (shown == nullptr) continue;
      const Decimal v = shown->value->rounded(decimals);
      // Two days of one month with the same rain count as one month, not as a tie. Checking the
      // last month is enough because a month's days are visited one after another.
      if (best.value && v == *best.value &&
          best.months.back() != month_words(m)) {
        best.months.push_back(month_words(m));
      }
      // Only a strictly better value replaces the best and restarts the list of months. With 31,4
      // then 31,4 then 32,0, the first two are listed as tied until the third leaves its month
      // alone.
      if (!best.value || (record.highest ? v.units > best.value->units
                                         : v.units < best.value->units)) {
        best = {v, shown->page, {month_words(m)}};
      }
    }
  }
  return best;
}

// A row of a records table: its figure added to the month it names, and
// checked to be the best its months show, a tie said as such.
void read_record(Figures& figures, const TableRow& row, const Record& record,
                 const std::string& heading,
                 const std::vector<Month>& candidates) {
  const std::string page = "records (" + heading + ")";
  const std::string said = row.cells[0] + " : " + row.cells[1];
  const auto named = month_of_link(row.href);
  if (!named) {
    // A record without a month: its one month shows no such figure.
    if (candidates.size() == 1 && record.figure != nullptr) {
      figures.add(month_words(candidates[0]), record.figure, page,
                  row.cells[1]);
    } else {
      figures.wrong(page + " " + said + " sans mois nommé");
    }
    return;
  }
  // A day's rain carries its day in the figure's name, "RR du 12", so it is compared with that
  // day's rain on other pages, and the date is not passed on a second time.
  const std::string& date = row.cells[2];
  const std::string figure =
      record.figure != nullptr ? record.figure
                               : "RR du " + std::to_string(When::in(date).day);
  figures.add(month_words(*named), figure, page, row.cells[1],
              record.figure != nullptr ? date : std::string());
  const auto value = number_in(row.cells[1]);
  // A dash has been added above and is judged with the other pages' figures; there is nothing to
  // rank.
  if (!value) return;
  const Best best =
      best_of(figures, record, figure, value->decimals, candidates);
  if (!best.value) return;
  if (*best.value != *value) {
    figures.wrong(page + " " + said + " (" + month_words(*named) +
                  ") alors que " + best.months[0] + " montre " +
                  best.value->text() + " (" + best.page + ")");
  }
  const std::string tie_words =
      plain_text(row.html[1]) + plain_text(row.html[2]);
  // A tie is accepted in either of two forms: words that say so in the value or date cell, or at
  // least as many links in the date cell as there are tied months. Two months at 31,4 with one
  // link and no such words are reported.
  if (best.months.size() > 1 && !contains_ignoring_case(tie_words, "égalité") &&
      !contains_ignoring_case(tie_words, "ex æquo") &&
      elements(row.html[2], "a").size() < best.months.size()) {
    std::string all;
    for (const std::string& m : best.months)
      all += (all.empty() ? "" : ", ") + m;
    figures.wrong(page + " " + said + " nomme " + month_words(*named) +
                  " seul, à égalité : " + all);
  }
}

}  // namespace

// Without a months' table the function stops after one note, so the calendars are not read either.
void read_year(Figures& figures, int year, const std::string& page) {
  const std::string where = "WLL_" + std::to_string(year) + ".html";
  const auto tables = with_class(page, "table", "months");
  if (tables.empty()) {
    figures.missing(where, "tableau des mois");
    return;
  }
  std::string notes;
  for (const auto p : with_class(page, "p", "sub")) {
    notes += plain_text(p);
  }
  // The months' figures and their counts, in as many tables as it takes.
  std::vector<std::string> found;
  // `columns` is rebuilt for each table because indexes belong to that table, while `found` grows
  // over all of them: a wanted column may stand in any one.
  for (const auto html : tables) {
    const HtmlTable table = parse_table(html);
    std::vector<Column> columns;
    // Column 0 labels the row, so the figures start at 1.
    for (std::size_t c = 1; c < table.headers.size(); ++c) {
      const std::string figure = year_figure(table.headers[c], notes);
      if (!figure.empty()) {
        columns.push_back({c, figure});
        found.push_back(figure);
      }
    }
    for (const TableRow& row : table.body) {
      // Rows that do not link to a month's page are passed over; the year's own figures come from
      // the footer.
      if (const auto m = month_of_link(row.href)) {
        add_row(figures, row, month_words(*m), columns, kYear);
      }
    }
    for (const TableRow& row : table.foot) {
      add_row(figures, row, "année " + std::to_string(year), columns, kYear);
    }
    if (table.foot.empty()) figures.missing(where, "ligne de l'année");
  }
  for (const char* wanted :
       {"Tn moyenne", "Tx moyenne", "Tn la plus basse", "Tx la plus haute",
        "pluie", "DJU", "DJU climatisation", "jours RR ≥ 1 mm",
        "jours Tn ≤ 0 °C", "jours rafale ≥ 58 km/h"}) {
    if (std::find(found.begin(), found.end(), wanted) == found.end()) {
      figures.missing(where, std::string("colonne ") + wanted);
    }
  }
  read_calendars(figures, year, page);
}

void read_index(Figures& figures, const std::string& page) {
  const auto tables = with_class(page, "table", "months");
  if (tables.empty()) {
    figures.missing("WLL_index.html", "tableau des mois");
    return;
  }
  const HtmlTable table = parse_table(tables[0]);
  std::vector<Column> columns;
  for (std::size_t c = 1; c < table.headers.size(); ++c) {
    const std::string figure = index_figure(table.headers[c]);
    if (!figure.empty()) columns.push_back({c, figure});
  }
  // Too few recognised columns are noted once, and those that were recognised are still read.
  if (columns.size() < 4) {
    figures.missing("WLL_index.html", "colonnes des mois");
  }
  for (const TableRow& row : table.body) {
    if (const auto m = month_of_link(row.href)) {
      add_row(figures, row, month_words(*m), columns, kIndex);
    } else if (!row.cells.empty() && row.cells[0].starts_with("Année ")) {
      // "Année " is 7 bytes long in UTF-8, as "é" takes two, so the number starts at offset 7:
      // "Année 2025" gives 2025.
      const int year = std::atoi(row.cells[0].c_str() + 7);
      add_row(figures, row, "année " + std::to_string(year), columns, kIndex);
    }
  }
}

void read_records(Figures& figures, const std::string& page,
                  std::span<const Month> months) {
  int tables = 0;
  for (const auto section : elements(page, "section")) {
    const auto headings = elements(section, "h2");
    const auto table_html = with_class(section, "table", "records");
    // Sections without both a heading and a records table do not count towards the two tables
    // expected at the end.
    if (headings.empty() || table_html.empty()) continue;
    ++tables;
    const std::string heading = plain_text(headings[0]);
    // "Records de juillet" among the Julys, "Tous les temps" among all.
    std::vector<Month> candidates;
    for (const Month m : months) {
      if (!heading.starts_with("Records") ||
          heading.ends_with(kMonthNames[m.month - 1])) {
        candidates.push_back(m);
      }
    }
    std::vector<const Record*> found;
    for (const TableRow& row : parse_table(table_html[0]).body) {
      // `read_record` reads cells 0 to 2 unchecked. A shorter row is skipped here, and its record
      // is then reported as missing below.
      if (row.cells.size() < 3) continue;
      for (const Record& record : kRecords) {
        if (!row.cells[0].starts_with(record.label)) continue;
        found.push_back(&record);
        read_record(figures, row, record, heading, candidates);
      }
    }
    for (const Record& record : kRecords) {
      // Records are told apart by their address in `kRecords`, which holds because both loops
      // refer to the elements of that one array.
      if (std::find(found.begin(), found.end(), &record) == found.end()) {
        figures.missing("WLL_records.html, " + heading,
                        std::string("« ") + record.label + " »");
      }
    }
  }
  if (tables < 2) figures.missing("WLL_records.html", "les tables des records");
}

// `months` has to contain `m` itself for the totals to match: "sur 4" counts the month being
// ranked along with the others of its name.
void read_ranks(Figures& figures, Month m, const std::string& page,
                std::span<const Month> months) {
  static const std::regex kRank(
      R"(^(?:(\d+)ᵉ mois|Mois) .*?le plus (pluvieux|sec|chaud|froid) )"
      R"(sur (\d+)( \(à égalité\))?)");
  const std::string subject = month_words(m);
  int ranks = 0;
  for (const auto list : with_class(page, "ul", "standing")) {
    for (const auto li : elements(list, "li")) {
      const std::string text = plain_text(li);
      std::smatch match;
      if (!std::regex_search(text, match, kRank)) continue;
      // Counted before the figure is looked up, so a rank line that cannot be checked is not
      // reported as absent.
      ++ranks;
      const std::string word = match[2];
      const bool top = word == "pluvieux" || word == "chaud";
      const char* figure = word == "pluvieux" || word == "sec" ? "pluie" : "Tm";
      const Shown* own = figures.first(subject, figure);
      // Nothing to compare with when no page read so far shows this month's figure.
      if (own == nullptr) continue;
      // Compared as shown, to the tenth.
      const Decimal mine = own->value->rounded(1);
      int above = 0;
      int below = 0;
      int equal = 0;
      int count = 0;
      std::string shown;
      for (const Month other : months) {
        if (other.month != m.month) continue;
        const Shown* theirs = figures.first(month_words(other), figure);
        if (theirs == nullptr) continue;
        const Decimal v = theirs->value->rounded(1);
        ++count;
        above += v.units > mine.units;
        below += v.units < mine.units;
        // The month itself is counted in the total but is not its own tie.
        equal += other != m && v == mine;
        shown +=
            (shown.empty() ? "" : ", ") + month_words(other) + " " + v.text();
      }
      // A line without a number, "Mois ... le plus chaud", claims first place.
      const int place = match[1].matched ? std::stoi(match[1]) : 1;
      // The place is one more than the number of months strictly ahead, so tied months share it.
      // Among Julys at 22,0, 22,0, 21,4 and 20,1, both 22,0 are first with "(à égalité)", 21,4 is
      // 3rd warmest and, counted from below, 2nd coldest, each "sur 4".
      if (place != 1 + (top ? above : below) || std::stoi(match[3]) != count ||
          match[4].matched != (equal > 0)) {
        figures.wrong(file_stem(m) + ".html : « " + text +
                      " » alors que les pages montrent " + shown);
      }
    }
  }
  const auto same = std::count_if(months.begin(), months.end(),
                                  [&](Month o) { return o.month == m.month; });
  // Ranks are required only when another year has the same month; two lines are then expected, one
  // for rain and one for temperature.
  if (same > 1 && ranks < 2) {
    figures.missing(file_stem(m) + ".html, climatologie du mois",
                    subject + " rangs (pluie, température)");
  }
}

}  // namespace ventrelle::test_support
