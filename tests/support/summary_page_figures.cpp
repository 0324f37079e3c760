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
constexpr const char* kRecordsPage = "records";

}  // namespace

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
                  std::span<const Month> months) {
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
    for (const Month m : months) {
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
        figures.wrong("records (" + heading + ") " + row.cells[0] + " : " +
                      row.cells[1] + " (" + month_words(*named) +
                      ") alors que " + holders[0] + " montre " + best->text());
      }
      const std::string said =
          plain_text(row.html[1]) + plain_text(row.html[2]);
      if (holders.size() > 1 && !contains_ignoring_case(said, "égalité") &&
          !contains_ignoring_case(said, "ex æquo") &&
          elements(row.html[2], "a").size() < holders.size()) {
        std::string all;
        for (const std::string& h : holders)
          all += (all.empty() ? "" : ", ") + h;
        figures.wrong("records (" + heading + ") " + row.cells[0] + " : " +
                      row.cells[1] + " nomme " + month_words(*named) +
                      " seul, à égalité avec " + all);
      }
    }
  }
}

}  // namespace ventrelle::test_support
