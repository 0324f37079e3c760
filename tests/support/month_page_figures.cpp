/*
 * Reads the figures of a month's HTML page back out of its tableau, cards, climate section and
 * daily tables. Each reader finds its part of the page by class and stores what it reads in the
 * caller's Figures, under a subject, a figure name and the part's name; parts that show the same
 * quantity use the same figure name. Table columns are found by header text, not by position. The
 * tableau reader also derives means from the days it has read and returns those days. A part that
 * cannot be found is reported as missing and does not stop the other readers.
 */
#include "support/month_page_figures.h"

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string_view>

namespace ventrelle::test_support {

namespace {

// Passed with each figure to tell which part of the page it was read from.
constexpr const char* kCard = "carte";
constexpr const char* kClimate = "climatologie";
constexpr const char* kTableau = "tableau";
constexpr const char* kDaily = "jour par jour";

// The counts of a text, and the days they are made of: "sur 30 jours",
// "1 jour laissé de côté".
void read_counts(Figures& figures, const std::string& subject,
                 const std::string& page, const std::string& text,
                 const std::string& where) {
  static const std::regex kCounted(R"(\bsur (\d+) jours?\b)");
  // The optional letter is the ASCII s, so matching byte by byte copes with the two-byte é before
  // it.
  static const std::regex kLeftOut(R"((\d+) jours? laissés? de côté)");
  const auto counts = counts_in(text);
  // Too few counts are reported, yet those found are still added below.
  if (counts.size() < 2) figures.missing(where, subject + " comptes");
  for (const auto& [key, value] : counts) {
    figures.add(subject, key, page, value);
  }
  std::smatch match;
  if (std::regex_search(text, match, kCounted)) {
    figures.add(subject, "jours comptés", page, match[1]);
  }
  // A text without this phrase adds no figure at all, not a zero.
  if (std::regex_search(text, match, kLeftOut)) {
    figures.add(subject, "jours laissés de côté", page, match[1]);
  }
}

std::string cell_text(const TableRow& row, std::optional<std::size_t> column) {
  // An absent column and a row that is too short both give empty text, so callers need not check
  // either.
  return column && *column < row.cells.size() ? row.cells[*column]
                                              : std::string();
}

// The tableau's columns, found by their headers.
struct TableauColumns {
  std::optional<std::size_t> tn, tx, mean, rain, gust;

  static TableauColumns of(const HtmlTable& table) {
    const auto starts = [&](const char* what) {
      return table.column(
          [&](const std::string& h) { return h.starts_with(what); });
    };
    // The order must follow the member declaration: all five have the same type, so a swap would
    // compile and mix up the figures.
    return {starts("Tn"), starts("Tx"), table.column(is_climate_mean),
            table.column([](const std::string& h) {
              return h.starts_with("RR") || h.starts_with("Pluie");
            }),
            starts("Rafale")};
  }
};

// A row of the tableau: "1", or "12*" (or a row marked partial) for a day
// left out, then Tn and its time, Tx and its time, ..., the gust, its
// direction and its time.
TableauDay day_of(const TableRow& row, const TableauColumns& columns) {
  // The row must have at least one cell; read_tableau skips empty rows before calling.
  TableauDay day;
  // After its weekday: "lun. 1".
  const std::size_t digit = row.cells[0].find_first_of("0123456789");
  // For "lun. 1" the digit is at index 5 and gives 1; "12*" gives 12, as atoi stops at the star. A
  // cell without a digit gives day 0.
  day.day =
      digit == std::string::npos ? 0 : std::atoi(row.cells[0].c_str() + digit);
  // Any one of the three marks is enough to leave the day out: a star, the row's class or the word
  // itself.
  day.counted = !contains(row.cells[0], "*") &&
                !contains(row.row_class, "partial") &&
                !contains_ignoring_case(row.cells[0], "incomplet");
  const auto value = [&](std::optional<std::size_t> c) {
    return number_in(cell_text(row, c));
  };
  const auto time_after = [&](std::optional<std::size_t> c) {
    // Looks to the right of the figure for its time; an absent column starts at the row's end and
    // finds nothing.
    for (std::size_t i = c ? *c + 1 : row.cells.size(); i < row.cells.size();
         ++i) {
      // Tested before the number, since a time holds digits too.
      if (contains(row.cells[i], ":")) return row.cells[i];
      // The next number belongs to another figure. In "12,8", "27,1", "15:10" the scan from 12,8
      // stops at 27,1 and gives no time, instead of taking the neighbour's 15:10.
      if (number_in(row.cells[i])) break;
    }
    return std::string();
  };
  day.tn = value(columns.tn);
  day.tx = value(columns.tx);
  day.rain = value(columns.rain);
  day.gust = value(columns.gust);
  day.tn_at = time_after(columns.tn);
  day.tx_at = time_after(columns.tx);
  day.gust_at = time_after(columns.gust);
  return day;
}

// A line of a card's value, "min <b>12,8 °C</b> le 02/07 à 05:00": its
// text, and its figure, the one in bold.
struct CardLine {
  std::string text;
  std::string value;
};

std::vector<CardLine> lines_of(std::string_view dd) {
  std::vector<CardLine> lines;
  for (std::size_t start = 0;;) {
    const std::size_t br = dd.find("<br>", start);
    // On the last line `br` is npos and the length runs to the end. A value without a break still
    // gives one line, so the result is never empty, which read_cards relies on when it takes the
    // front.
    const std::string_view html = dd.substr(start, br - start);
    const auto bold = elements(html, "b");
    // Without bold text the whole line serves as the value.
    lines.push_back(
        {plain_text(html), plain_text(bold.empty() ? html : bold[0])});
    if (br == std::string_view::npos) break;
    start = br + 4;
  }
  return lines;
}

}  // namespace

std::vector<TableauDay> read_tableau(Figures& figures, Month m,
                                     const std::string& page) {
  const std::string subject = month_words(m);
  const std::string where = file_stem(m) + ".html, tableau climatologique";
  const auto sections = with_class(page, "section", "tableau");
  const auto tables = sections.empty() ? std::vector<std::string_view>()
                                       : elements(sections[0], "table");
  // Also covers a page without the section, so sections[0] can be used further down.
  if (tables.empty()) {
    figures.missing(where, subject);
    return {};
  }
  const HtmlTable table = parse_table(tables[0]);
  const TableauColumns columns = TableauColumns::of(table);
  for (const auto& [column, name] : {std::pair{columns.tn, "Tn"},
                                     {columns.tx, "Tx"},
                                     {columns.mean, "Moy."},
                                     {columns.rain, "RR"},
                                     {columns.gust, "Rafale"}}) {
    // Reported once here; the row loops then skip an absent column silently.
    if (!column) figures.missing(where, subject + " colonne " + name);
  }
  std::vector<TableauDay> days;
  for (const TableRow& row : table.body) {
    if (row.cells.empty()) continue;
    const TableauDay day = day_of(row, columns);
    // Completes the figure's name with the day, as in "Tn du 3"; the daily tables build the same
    // names.
    const std::string d = " du " + std::to_string(day.day);
    for (const auto& [column, figure] : {std::pair{columns.tn, "Tn"},
                                         {columns.tx, "Tx"},
                                         {columns.mean, "Tm"},
                                         {columns.rain, "RR"},
                                         {columns.gust, "rafale"}}) {
      if (column) {
        figures.add(subject, figure + d, kTableau, cell_text(row, column));
      }
    }
    // A row whose second cell holds no number gets no completeness figure, neither 0 nor 1.
    if (row.cells.size() > 1 && number_in(row.cells[1])) {
      figures.add(subject, kIncomplete + d, kTableau, day.counted ? "0" : "1");
    }
    // The mean is worked out from the two extremes, apart from the mean the row shows. Multiplying
    // by 5 halves the sum and adds a decimal: with tenths, 12,8 and 27,1 make (128 + 271) * 5 =
    // 1995, which is 19,95 at two decimals, without rounding.
    if (day.tn && day.tx) {
      figures.derive(subject, "Tm" + d, kTableauDays,
                     {(day.tn->units + day.tx->units) * 5, 2});
    }
    // Days left out are kept as well, with `counted` false, so users of the list must look at that
    // field.
    days.push_back(day);
  }
  bool month_row = false;
  for (const TableRow& row : table.foot) {
    if (row.cells.empty()) continue;
    const std::string& heading = row.cells[0];
    const auto put = [&](const std::string& of, std::optional<std::size_t> c,
                         const std::string& figure, bool dated) {
      if (!c) return;
      // The date of an extreme in its cell or in the next.
      std::string when = cell_text(row, *c);
      // When the figure's own cell has no "le ", the date is taken from the next one; past the
      // row's end that is empty text.
      if (dated && !contains(when, "le ")) when = cell_text(row, *c + 1);
      figures.add(of, figure, kTableau, cell_text(row, c),
                  dated ? when : std::string());
    };
    // "Du 1er au 10" gives 1 and 10; the ordinal ending is matched but not captured.
    static const std::regex kDecade(R"(^Du (\d+)(?:er)? au (\d+))");
    std::smatch match;
    if (std::regex_search(heading, match, kDecade)) {
      // What the decade's days make, against what its row shows.
      const int first = std::stoi(match[1]);
      const int last = std::stoi(match[2]);
      // The range becomes part of the subject, so a decade's "Tm" is kept apart from the month's.
      const std::string decade =
          subject + ", du " + match[1].str() + " au " + match[2].str();
      Totals totals;
      for (const TableauDay& day : days) {
        // Both ends are included. A row whose day was read as 0 falls in no decade that starts at
        // 1.
        if (day.day >= first && day.day <= last) totals.add_day(day, m);
      }
      totals.derive(figures, decade, true);
      put(decade, columns.tn, "Tn moyenne", false);
      put(decade, columns.tx, "Tx moyenne", false);
      put(decade, columns.mean, "Tm", false);
      put(decade, columns.rain, "pluie", false);
    } else if (heading.starts_with("Mois")) {
      month_row = true;
      put(subject, columns.tn, "Tn moyenne", false);
      put(subject, columns.tx, "Tx moyenne", false);
      put(subject, columns.mean, "Tm", false);
      put(subject, columns.rain, "pluie", false);
    } else if (contains(heading, "Extrêmes")) {
      put(subject, columns.tn, "Tn la plus basse", true);
      put(subject, columns.tx, "Tx la plus haute", true);
      if (columns.gust) {
        // After the gust's direction.
        figures.add(subject, "rafale", kTableau, cell_text(row, columns.gust),
                    cell_text(row, *columns.gust + 2));
      }
    } else {
      // A row of an unknown kind is reported instead of skipped, so a new or renamed footer row
      // cannot go unnoticed.
      figures.wrong(where + " : ligne « " + heading + " » inconnue");
    }
  }
  // The month's row is the only footer row whose absence is reported here.
  if (!month_row) figures.missing(where, subject + " ligne du mois");
  for (const auto paragraph : with_class(sections[0], "p", "counts")) {
    read_counts(figures, subject, kTableau, plain_text(paragraph), where);
  }
  return days;
}

// The "En bref" cards: the outdoor suites' and the barometer's.
void read_cards(Figures& figures, Month m, const std::string& page) {
  const std::string subject = month_words(m);
  const std::string where = file_stem(m) + ".html, En bref";
  bool temperature = false;
  bool rain = false;
  // Not the latest observation's cards, further down.
  const std::string brief = page.substr(0, page.find("id=\"dernier-releve\""));
  for (const auto card : with_class(brief, "div", "card")) {
    const auto titles = elements(card, "dt");
    const auto values = elements(card, "dd");
    // Titles and values are paired by position; a surplus on either side is ignored.
    for (std::size_t i = 0; i < titles.size() && i < values.size(); ++i) {
      const std::string title = plain_text(titles[i]);
      const bool outdoor_temperature =
          title.starts_with("Température") && !contains(title, "intérieure");
      // Accumulated over all the cards, as one card with the title is enough to avoid the report
      // at the end.
      temperature = temperature || outdoor_temperature;
      const bool rain_total = title.starts_with("Pluie");
      rain = rain || rain_total;
      const std::vector<CardLine> lines = lines_of(values[i]);
      for (const CardLine& line : lines) {
        const auto add = [&](const char* figure, bool dated) {
          // A dated figure passes on the whole line, since its date stands outside the bold value.
          figures.add(subject, figure, kCard, line.value,
                      dated ? line.text : std::string());
        };
        const bool low = line.text.starts_with("min");
        const bool high = line.text.starts_with("max");
        if (outdoor_temperature) {
          if (low) add("Tn la plus basse", true);
          if (high) add("Tx la plus haute", true);
          if (is_climate_mean(line.text)) add("Tm", false);
        } else if (rain_total && &line == &lines.front()) {
          // What follows is the station's own counter, another figure.
          add("pluie", false);
        } else if (title.starts_with("Rafale")) {
          add("rafale", true);
        } else if (title.starts_with("Pression") &&
                   !contains(title, "absolue")) {
          if (low) add("pression min", true);
          if (high) add("pression max", true);
        }
      }
    }
  }
  if (!temperature) figures.missing(where, subject + " Température");
  if (!rain) figures.missing(where, subject + " Pluie du mois");
}

void read_climate_section(Figures& figures, Month m, const std::string& page) {
  const std::string where = file_stem(m) + ".html, climatologie du mois";
  // Only the first such section is read; its whole text is searched for counts.
  const auto sections = with_class(page, "section", "climate");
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
  const auto tables = with_class(page, "table", "days");
  if (tables.empty()) {
    figures.missing(file_stem(m) + ".html, jour par jour", subject);
  }
  // Each table looks up its own columns, so one without temperatures or rain simply adds nothing
  // for them.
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
      // Unlike the tableau's reader, a row that is too short adds no figure here, not an empty
      // one.
      if (c && *c < row.cells.size()) {
        figures.add(subject, figure, kDaily, row.cells[*c]);
      }
    };
    for (const TableRow& row : table.body) {
      // A day marked "aucun" in its second cell has no figures to read, and gets no completeness
      // figure either.
      if (row.cells.size() < 2 || contains(row.cells[1], "aucun")) continue;
      const std::string d =
          " du " + std::to_string(std::atoi(row.cells[0].c_str()));
      put(row, tn, "Tn" + d);
      put(row, tx, "Tx" + d);
      put(row, mean, "Tm" + d);
      put(row, rain, "RR" + d);
      put(row, gust, "rafale" + d);
      figures.add(subject, kIncomplete + d, kDaily,
                  contains(row.cells[0], "partiel") ? "1" : "0");
    }
    for (const TableRow& row : table.foot) {
      if (row.cells.empty()) continue;
      const std::string& heading = row.cells[0];
      // The tests run from the specific headings to the loosest, and the first match wins, so a
      // heading that fits several is read once.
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
        // The counts stand in the rain column, under the key that the heading defines.
        put(row, rain, *key);
      } else if (contains(heading, "pluie")) {
        put(row, rain, "jours RR ≥ 1 mm");
      }
    }
  }
}

}  // namespace ventrelle::test_support
