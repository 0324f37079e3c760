/*
 * Builds the whole HTML page of one year as a single string: head, navigation, calendars, the
 * months' two tables, then the rain and wind figures when there are any. The table code works row
 * by row, and its cell helpers serve both the month rows and the year's closing row. Headings,
 * cells and legend loop over the same rule tables, so a rule added there appears in all three.
 * Nothing is kept between calls: the result depends on the year, the months and the page's facts.
 */
#include "report/pages/year_page.h"

#include <algorithm>
#include <vector>

#include "report/pages/station_heading.h"
#include "report/pages/year_charts.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// "-3,2 le 14" in a month's row, "-8,1 le 14/01" in the year's.
std::string extreme_text(const std::optional<DatedValue>& value,
                         bool with_month) {
  if (!value) return kDash;
  std::string date = day_of_month(value->day);
  if (with_month) {
    // The first five characters are the day and month, "14/01"; the year is dropped since the page
    // is about a single one.
    date = record_date(*value).substr(0, 5);
  }
  return french(value->value) + " <span class=\"at\">le " + date + "</span>";
}

// The cells must follow the order of the headings in months_table. The row is left open so that
// the caller can add the two comparison columns. `year_row` changes nothing but the extremes'
// dates, which need their month when the row covers several.
std::string figures_cells(const ClimateFigures& f, bool year_row) {
  std::string out =
      "<td>" + value_text(f.mean_tn) + "</td><td>" + value_text(f.mean_tx) +
      "</td><td>" + extreme_text(f.extremes.lowest_temperature, year_row) +
      "</td><td>" + extreme_text(f.extremes.highest_temperature, year_row) +
      "</td><td>" + value_text(f.rain) + "</td>";
  for (const DegreeDayRule& rule : kDegreeDayRules) {
    out += "<td>" + degree_days_text(f.counts, rule) + "</td>";
  }
  return out;
}

std::string counts_cells(const ClimateCounts& counts) {
  std::string out;
  for (const CountRule& row : kCountRules) {
    out += "<td>" + count_text(counts, row) + "</td>";
  }
  return out;
}

// " (partielle : 7 mois complets sur 12)", or empty for a year whose every
// month is complete for its temperature and its rain: its means and its
// total, like a month's, stand for it only then.
std::string partial_year_mark(int year, std::span<const MonthClimate> months,
                              std::optional<YearMonth> in_progress) {
  // Months of other years add 0. A month absent from `months` is not counted either, so a year
  // whose records begin in June stays partial even when each kept month is complete.
  int complete = 0;
  for (const MonthClimate& month : months) {
    complete += month.year == year &&
                month_complete(month, in_progress, DayQuantity::kTemperature) &&
                month_complete(month, in_progress, DayQuantity::kRain);
  }
  if (complete >= 12) return {};
  return " <span class=\"lsid\">(partielle : " +
         plural(static_cast<std::uint64_t>(complete), "mois complet",
                "mois complets") +
         " sur 12)</span>";
}

// The months' figures, then their counts in a table of their own, so that
// neither is wider than the page.
std::string months_table(int year, std::span<const MonthClimate> months,
                         const YearPageFacts& facts) {
  // Two strings grow side by side, one per table, so that a single pass over the months fills
  // both. The section opened here is closed by the last line of the function.
  std::string figures =
      "<section><h2>Mois par mois</h2><div class=\"scroll\"><table "
      "class=\"months\"><thead><tr><th>Mois</th><th>Tn moy. (°C)</th>"
      "<th>Tx moy. (°C)</th><th>Tn la plus basse (°C)</th>"
      "<th>Tx la plus haute (°C)</th><th>Pluie (mm)</th>";
  for (const DegreeDayRule& rule : kDegreeDayRules) {
    figures += std::string("<th title=\"") + degree_days_definition(rule) +
               "\">" + rule.heading + "</th>";
  }
  figures +=
      "<th title=\"température moyenne du mois moins celle du même "
      "mois les années précédentes\">Écart T. (°C)</th><th title=\"pluie du "
      "mois en % de la moyenne du même mois les années précédentes\">Pluie "
      "(% des années préc.)</th></tr></thead><tbody>";
  std::string counts =
      "<h3>Nombre de jours</h3><div class=\"scroll\"><table "
      "class=\"months\"><thead><tr><th>Mois</th>";
  for (const CountRule& row : kCountRules) {
    counts += std::string("<th title=\"") + row.label + ", " +
              count_definition(row) + "\">" + row.heading + "</th>";
  }
  counts += "</tr></thead><tbody>";
  // Pointers into the caller's span, which spares copying the months; they are used only within
  // this call.
  std::vector<const MonthClimate*> of_year;
  for (const MonthClimate& month : months) {
    if (month.year == year) of_year.push_back(&month);
  }
  // Puts the rows in calendar order whatever the order of the span.
  std::sort(of_year.begin(), of_year.end(),
            [](const MonthClimate* a, const MonthClimate* b) {
              return a->month < b->month;
            });
  // Summed over the year's months and told once, in the note below the tables.
  int left_out = 0;
  for (const MonthClimate* in_year : of_year) {
    const MonthClimate& month = *in_year;
    const ClimateFigures f = figures_of(month);
    left_out += left_out_of(month, f.counts, facts.in_progress);
    // The same heading opens the month's row in both tables. An empty `in_progress` equals no
    // month, so nothing is then marked as under way.
    const std::string heading =
        "<tr><th>" +
        month_link(month.year, month.month, month_name(month.month)) +
        (facts.in_progress == YearMonth{month.year, month.month}
             ? " <span class=\"lsid\">(en cours)</span>"
             : "") +
        "</th>";
    figures += heading + figures_cells(f, false);
    // Takes all the months, not just this year's, because the comparison is with the same month of
    // earlier years.
    const ClimateAnomaly a =
        anomaly_of({month.year, month.month}, months, facts.in_progress);
    // The ratio becomes a percentage without decimals: 1.25 gives "125 %". Either cell falls back
    // to the dash when there is nothing to compare with.
    figures +=
        "<td>" +
        (a.temperature_difference ? signed_french(*a.temperature_difference)
                                  : std::string(kDash)) +
        "</td><td>" +
        (a.rain_ratio ? french(*a.rain_ratio * 100, 0) + " %"
                      : std::string(kDash)) +
        "</td></tr>";
    counts += heading + counts_cells(f.counts) + "</tr>";
  }
  const ClimateFigures whole = year_figures(months, year);
  // Closes the body and opens the footer row, identically for both tables, so it must come after
  // the last month's row.
  const std::string year_heading =
      "</tbody><tfoot><tr class=\"total\"><th>Année " + std::to_string(year) +
      partial_year_mark(year, months, facts.in_progress) + "</th>";
  // The two empty cells stand under the temperature and rain comparisons, which are made for
  // months only; without them the row would be two columns short.
  figures += year_heading + figures_cells(whole, true) +
             "<td></td><td></td></tr></tfoot></table></div>";
  counts +=
      year_heading + counts_cells(whole.counts) + "</tr></tfoot></table></div>";
  std::string out = figures + counts + "<p class=\"sub\">";
  for (const CountRule& row : kCountRules) {
    out += std::string(row.heading) + " : " + row.label + " (" +
           count_definition(row) + ") ; ";
  }
  // Empty for the first rule, because the loop above already ended its last entry with " ; ".
  const char* separator = "";
  for (const DegreeDayRule& rule : kDegreeDayRules) {
    out += separator + std::string(rule.heading) + " : " +
           degree_days_definition(rule);
    separator = " ; ";
  }
  out += ". Tn, Tx, RR et la rafale sont ceux du jour légal.";
  if (left_out > 0) {
    out += ' ';
    out += left_out_text(left_out) + '.';
  }
  return out + "</p></section>\n";
}

// Relies on `facts.years` being ascending, as both searches are binary. The year itself need not
// be in the list: with 2023, 2025 and 2026, the page of 2024 links to 2023 and 2025, and that of
// 2025 to 2023 and 2026.
std::string year_nav(int year, const YearPageFacts& facts) {
  std::string out = "<nav class=\"years\">";
  const auto at =
      std::lower_bound(facts.years.begin(), facts.years.end(), year);
  // At the beginning there is no earlier year, and `at - 1` would point before the list.
  if (at != facts.years.begin()) {
    const int previous = *(at - 1);
    out += "<a href=\"" + year_page_name(previous) + "\" rel=\"prev\">← " +
           std::to_string(previous) + "</a>";
  }
  // The upper bound skips the year itself, where the lower bound would link the page to itself.
  const auto after =
      std::upper_bound(facts.years.begin(), facts.years.end(), year);
  if (after != facts.years.end()) {
    out += "<a href=\"" + year_page_name(*after) + "\" rel=\"next\">" +
           std::to_string(*after) + " →</a>";
  }
  out += "<a href=\"" + std::string(kIndexFileName) +
         "\">Tous les mois</a><a href=\"" + kRecordsFileName +
         "\">Records</a></nav>";
  return out;
}

}  // namespace

// The calendars' style goes into the head, since their cells are coloured by class. The navigation
// sits in the header, before the sections.
std::string compose_year_page(int year, std::span<const MonthClimate> months,
                              const YearPageFacts& facts) {
  const std::string title = "Année " + std::to_string(year);
  std::string out = head_across_months(title, calendar_style());
  out += "<header><h1>" + title + "</h1>" + station_heading(facts.station) +
         year_nav(year, facts) + "</header>\n";
  out +=
      "<section><h2>Calendriers</h2>" +
      year_calendar_figure(year, months, facts.in_progress,
                           CalendarOf::mean_temperature) +
      year_calendar_figure(year, months, facts.in_progress, CalendarOf::rain) +
      "</section>\n";
  out += months_table(year, months, facts);
  // Both figures are made before their section is opened, so that a year with neither rain nor
  // wind gets no heading over an empty space.
  const std::string rain = rain_accumulation_figure(year, months);
  const std::string rose = year_rose_figure(year, months);
  if (!rain.empty() || !rose.empty()) {
    out += "<section><h2>Pluie et vent</h2>" + rain + rose + "</section>\n";
  }
  return out + foot_across_months(facts.version);
}

}  // namespace ventrelle::report
