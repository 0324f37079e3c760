/*
 * Writes the two climate parts of a month's page in French HTML: a section with counts, ranks and
 * comparisons with earlier years, and a table of the month day by day. Each entry point finds its
 * month among those given, returns nothing when it is absent, and works out the figures afresh
 * with figures_of. The table is put together from day_row for the body and foot_rows for the
 * decades, the month and the extremes; every row must fill the same eleven columns.
 */
#include "report/pages/climate_section.h"

#include <algorithm>
#include <cmath>

#include "format/station_time.h"
#include "report/month/month_summary.h"
#include "report/pages/climate_text.h"
#include "report/pages/station_heading.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// The month pages share their style sheet with pages without the section:
// the tableau's rules come with it. In print it takes a page of its own, set
// small enough for 31 days and the month's figures on one A4 sheet.
constexpr const char* kSectionStyle =
    "<style>table.tableau{font-size:.85rem}"
    "table.tableau td,table.tableau th{padding:1px 5px}"
    "table.tableau tbody th,table.tableau tfoot>tr>*{white-space:nowrap}"
    "table.tableau tfoot>tr>*{font-weight:600}"
    "table.tableau tfoot>tr:first-child>*,table.tableau tr.month>*{"
    "border-top:2px solid var(--day,#c9d1d8)}"
    "@media print{section.climate h2{margin-top:.4em}"
    "section.climate ul{columns:3;margin:0;padding-left:1.2em}"
    "section.climate p{margin:.2em 0}"
    "section.tableau{break-before:page}"
    "section.tableau h2{margin-top:0;font-size:12pt}"
    "table.tableau{font-size:9.5pt}"
    "table.tableau td,table.tableau th{padding:1px 4px;line-height:1.3}"
    "section.tableau p{font-size:9pt;margin:6pt 0 0}}</style>";

// "3ᵉ mois de juillet le plus pluvieux sur 5".
std::string rank_text(const MonthRank& rank, int month, const char* most,
                      const char* least) {
  // The rank is told from the nearer end, and the middle goes to the top: third from both ends of
  // 5 reads "le plus pluvieux", not "le plus sec".
  const bool top = rank.from_top <= rank.from_bottom;
  const int place = top ? rank.from_top : rank.from_bottom;
  // First place drops its number: "Mois de juillet le plus pluvieux sur 5".
  std::string out = place == 1
                        ? std::string("Mois ") + of_month(month)
                        : std::to_string(place) + "ᵉ mois " + of_month(month);
  out += std::string(" le plus ") + (top ? most : least) + " sur " +
         std::to_string(rank.count);
  if (rank.tied > 0) out += " (à égalité)";
  return out;
}

// The rows come from the same two rule tables as the paragraph under the tableau, so a rule added
// to either table shows in both places.
std::string counts_list(const ClimateCounts& counts) {
  std::string out = "<ul class=\"counts\">";
  for (const CountRule& row : kCountRules) {
    out += "<li>" + std::string(row.label) + " (" + count_definition(row) +
           ") : <b>" + count_text(counts, row) + "</b></li>";
  }
  for (const DegreeDayRule& rule : kDegreeDayRules) {
    out += "<li>" + std::string(rule.label) + " (base " + degree_days_base() +
           ") : <b>" + degree_days_text(counts, rule) + "</b></li>";
  }
  return out + "</ul>";
}

// Skips the ten characters of the date and the space after it. This relies on date_time_text
// keeping that fixed width; substr throws if the text is shorter than 11 characters.
std::string hour_of(std::int64_t instant) {
  // "22/12/2026 05:50".
  return date_time_text(instant).substr(11);
}

std::string cell(const std::optional<double>& value, int decimals) {
  return "<td>" + value_text(value, decimals) + "</td>";
}

std::string cell(const std::optional<Tenths>& value) {
  return "<td>" + value_text(value) + "</td>";
}

// Value and hour take two cells, and a missing reading still writes both, or the columns after it
// would shift.
std::string reading_cells(const std::optional<DayReading>& reading) {
  if (!reading) return "<td>" + std::string(kDash) + "</td><td></td>";
  return "<td>" + french(reading->value, 1) + "</td><td class=\"at\">" +
         hour_of(reading->instant) + "</td>";
}

// A gust's speed, where it blew from and when ("13:00", "le 14").
std::string gust_cells(const std::string& speed, int sector,
                       const std::string& when) {
  // A negative sector stands for no direction and gets a dash; cast to an index, it would be out
  // of range.
  return "<td>" + speed + "</td><td>" +
         (sector >= 0
              ? std::string(sector_name(static_cast<std::size_t>(sector)))
              : std::string(kDash)) +
         "</td><td class=\"at\">" + when + "</td>";
}

// Three cells, as gust_cells writes, so that a day or month without a gust keeps the columns in
// line.
constexpr const char* kNoGustCells = "<td>–</td><td></td><td></td>";

// Writes the heading and ten more columns: two each for Tn and Tx, one for Tm, one for rain, three
// for the gust and one for solar radiation. A null `found` is a day without a record, whose single
// cell spans all ten.
std::string day_row(const MonthClimate& month, int d, const DayClimate* found,
                    bool& marked) {
  std::string out = "<tr><th><span class=\"wd\">" +
                    std::string(weekday_abbreviation(weekday(
                        static_cast<unsigned>(d),
                        static_cast<unsigned>(month.month), month.year))) +
                    "</span> " + day_of_month(d);
  // `marked` is only ever set here, never cleared, so after the last row it tells the caller
  // whether any day bears the star.
  if (found && !day_counts(*found, DayQuantity::kTemperature)) {
    out += "*";
    marked = true;
  }
  out += "</th>";
  if (!found) {
    return out + "<td colspan=\"10\" class=\"none\">" + kDash + "</td></tr>";
  }
  out += reading_cells(found->tn) + reading_cells(found->tx);
  // Tm needs both extremes. The sum is handed on undivided: 3,4 and 12,7 give 34 + 127 = 161 with
  // divisor 2, that is 8,05, so no rounding happens before value_text.
  out += cell(found->tn && found->tx
                  ? std::optional<Tenths>(
                        Tenths{tenths_of(found->tn->value).numerator +
                                   tenths_of(found->tx->value).numerator,
                               2})
                  : std::nullopt);
  out += cell(found->rain, 1);
  out += found->gust
             ? gust_cells(french(found->gust->speed, 1), found->gust->sector,
                          hour_of(found->gust->instant))
             : kNoGustCells;
  return out + cell(found->solar_max, 0) + "</tr>";
}

// "-3,2" and "le 14" in the cell after it.
std::string extreme_cells(const std::optional<DatedValue>& value) {
  // Two cells in both cases, like reading_cells, with the day in the place of the hour.
  if (!value) return "<td>" + std::string(kDash) + "</td><td></td>";
  return "<td>" + french(value->value) + "</td><td class=\"at\">le " +
         day_of_month(value->day) + "</td>";
}

// A decade's or the month's means, and its rain's total.
std::string means_row(const char* kind, const std::string& heading,
                      const ClimateFigures& f) {
  // The empty cells stand under the hours of Tn and Tx, and the last spans the gust and radiation
  // columns, which have no mean.
  return "<tr class=\"" + std::string(kind) + "\"><th>" + heading + "</th>" +
         cell(f.mean_tn) + "<td></td>" + cell(f.mean_tx) + "<td></td>" +
         cell(f.mean_temperature) + cell(f.rain) +
         "<td colspan=\"4\"></td></tr>";
}

std::string foot_rows(const MonthClimate& month, const ClimateFigures& figures,
                      int last_row) {
  std::string out;
  for (const Decade decade : decades_of({month.year, month.month})) {
    // Decades that have not begun are left out: with a last row of 14, those starting on the 1st
    // and 11th are shown and the one starting on the 21st is not. Stopping at the first such
    // decade relies on their being in order.
    if (decade.first > last_row) break;
    out += means_row(
        "decade",
        "Du " + day_of_month(decade.first) + " au " + day_of_month(decade.last),
        figures_of(month, decade));
  }
  // The month's row is written even when no decade was, from the figures the caller already has.
  out += means_row("month", "Mois", figures);
  const DayExtremes& e = figures.extremes;
  const auto& gust = e.strongest_gust;
  // This row has its own cell layout: the rain's date shares the cell of its amount, because that
  // quantity has a single column.
  out += "<tr class=\"extremes\"><th>Extrêmes</th>" +
         extreme_cells(e.lowest_temperature) +
         extreme_cells(e.highest_temperature) + "<td></td><td>" +
         (e.wettest_day
              ? french(e.wettest_day->value) + " <span class=\"at\">le " +
                    day_of_month(e.wettest_day->day) + "</span>"
              : std::string(kDash)) +
         "</td>";
  out += gust ? gust_cells(french(gust->value), gust->sector,
                           "le " + day_of_month(gust->day))
              : kNoGustCells;
  // The last cell is the radiation column's, for which no extreme is given.
  return out + "<td></td></tr>";
}

// What each column and row holds, below the table.
constexpr const char* kDefinitions =
    "Tn, Tx : température minimale et maximale du jour, en °C, de minuit à "
    "minuit (heure légale) ; Tm = (Tn + Tx) / 2 ; RR : hauteur de pluie du "
    "jour, en mm ; rafale : maximum du jour, en km/h, avec la direction d'où "
    "elle souffle ; rayonnement : maximum du jour, en W/m² ; "
    "«\u00A0à\u00A0» : l'heure du relevé. Par décade (du 1 au 10, du 11 au "
    "20, du 21 à la fin du mois) et pour le mois : Tn, Tx et Tm moyens sur les "
    "jours comptés, RR total de tous les jours ; extrêmes de tous les jours, "
    "avec leur date.";

// The tableau climatologique mensuel: every day of the month up to the last
// observed of a month in progress, those with too few observations marked,
// the decades' and the month's figures below, and the counts.
std::string tableau(const MonthClimate& month, const ClimateFigures& figures,
                    int left_out, bool in_progress, const Station& station) {
  std::string out =
      "<section class=\"tableau\"><h2>Tableau climatologique mensuel, " +
      month_and_year(month.year, month.month) + "</h2>" +
      station_particulars(station) +
      "<div class=\"scroll\"><table class=\"tableau\"><thead><tr>"
      "<th>Jour</th><th>Tn (°C)</th><th>à</th><th>Tx (°C)</th><th>à</th>"
      "<th>Tm (°C)</th><th>RR (mm)</th><th>Rafale (km/h)</th>"
      "<th>Dir.</th><th>à</th><th>Rayonnement max (W/m²)</th>"
      "</tr></thead><tbody>";
  // A finished month shows all its days, with a dash for those without a record; one in progress
  // stops at its last recorded day, or has no day rows when there is none yet.
  int last_row = days_in_month(month.year, month.month);
  if (in_progress) {
    last_row =
        month.days.empty() ? 0 : std::min(last_row, month.days.back().day);
  }
  // Walks the records and the calendar together, which needs month.days in ascending order. With
  // records for the 1st and 3rd, the iterator already waits on the 3rd when d is 2, so the 2nd
  // gets a null record.
  auto day = month.days.begin();
  bool marked = false;
  for (int d = 1; d <= last_row; ++d) {
    while (day != month.days.end() && day->day < d) ++day;
    out += day_row(month, d,
                   day != month.days.end() && day->day == d ? &*day : nullptr,
                   marked);
  }
  out += "</tbody><tfoot>" + foot_rows(month, figures, last_row) +
         "</tfoot></table></div>";
  const ClimateCounts& c = figures.counts;
  out += "<p class=\"sub counts\">";
  for (const CountRule& row : kCountRules) {
    out += std::string(row.label) + " (" + count_definition(row) +
           ")\u00A0: " + count_text(c, row) + "\u00A0; ";
  }
  // Each count above ends with its own separator, so the first degree-day entry takes none and the
  // following ones put it in front.
  const char* separator = "";
  for (const DegreeDayRule& rule : kDegreeDayRules) {
    out += separator + std::string(rule.label) + " (base " +
           degree_days_base() + ")\u00A0: " + degree_days_text(c, rule);
    separator = "\u00A0; ";
  }
  out += ". Moyennes et comptes sur " +
         plural(static_cast<std::uint64_t>(c.counted_days), "jour", "jours");
  if (left_out > 0) {
    // The star is explained only if a row bears it: days can be left out without any row being
    // marked.
    out += "\u00A0; " + left_out_text(left_out) +
           (marked ? ", les jours incomplets marqués *" : "") +
           ", dont la pluie compte dans celle du mois";
  }
  out += ".</p><p class=\"sub definitions\">" + std::string(kDefinitions);
  for (const DegreeDayRule& rule : kDegreeDayRules) {
    out += ' ';
    out += degree_days_definition(rule) + '.';
  }
  return out + "</p></section>";
}

}  // namespace

// The ranks and the comparison are drawn from `months`, so the text changes when other months do,
// even if this one stays the same.
std::string month_climate_section(YearMonth month,
                                  std::span<const MonthClimate> months,
                                  std::optional<YearMonth> in_progress) {
  const MonthClimate* subject = find_month(month, months);
  // The absent month is tested before anything is written, so the page gets no empty section.
  if (subject == nullptr) return {};
  const ClimateFigures figures = figures_of(*subject);
  std::string out = "<section class=\"climate\">";
  out += kSectionStyle;
  out += "<h2>Climatologie du mois</h2>";
  out += counts_list(figures.counts);
  const int left_out = left_out_of(*subject, figures.counts, in_progress);
  if (left_out > 0) {
    out += "<p class=\"notice\">" + left_out_text(left_out) + ".</p>";
  }
  // Collected apart, so that the list is opened only if a rank or a comparison has something to
  // say.
  std::string standing;
  // A rank among a single month would always be first, so at least two are needed.
  if (const auto rank = rank_of(month, months, RankedBy::rain, in_progress);
      rank && rank->count >= 2) {
    standing +=
        "<li>" + rank_text(*rank, month.month, "pluvieux", "sec") + "</li>";
  }
  if (const auto rank =
          rank_of(month, months, RankedBy::mean_temperature, in_progress);
      rank && rank->count >= 2) {
    standing +=
        "<li>" + rank_text(*rank, month.month, "chaud", "froid") + "</li>";
  }
  const ClimateAnomaly anomaly = anomaly_of(month, months, in_progress);
  // How many earlier years each comparison rests on: "vos 2 mois de
  // juillet précédents", "votre mois de juillet précédent".
  const auto earlier = [&](int years) {
    // French needs the singular for one year, where the number is dropped as well.
    return years == 1 ? "votre mois " + of_month(month.month) + " précédent"
                      : "vos " + std::to_string(years) + " mois " +
                            of_month(month.month) + " précédents";
  };
  // Either comparison can be missing on its own. The rain is a ratio shown as a percentage: 0.85
  // gives 85 %.
  if (anomaly.temperature_difference || anomaly.rain_ratio) {
    const std::string warmth =
        anomaly.temperature_difference
            ? signed_french(*anomaly.temperature_difference) + " °C"
            : std::string();
    const std::string rain =
        anomaly.rain_ratio
            ? french(*anomaly.rain_ratio * 100, 0) + " % de la pluie"
            : std::string();
    std::string text;
    // The two share one phrase only when they rest on the same number of earlier years; otherwise
    // each names its own.
    if (!rain.empty() && !warmth.empty() &&
        anomaly.temperature_years == anomaly.rain_years) {
      text = warmth + " et " + rain + " de " + earlier(anomaly.rain_years);
    } else {
      if (!warmth.empty()) {
        text = warmth + " par rapport à " + earlier(anomaly.temperature_years);
      }
      if (!rain.empty()) {
        // The comma is needed only when the temperature came first; the rain may stand alone.
        text += (text.empty() ? "" : ", ") + rain + " de " +
                earlier(anomaly.rain_years);
      }
    }
    standing += "<li>" + text + "</li>";
  }
  // The links after this list are written even when it is left out.
  if (!standing.empty()) out += "<ul class=\"standing\">" + standing + "</ul>";
  out += "<p><a href=\"" + year_page_name(month.year) + "\">Année " +
         std::to_string(month.year) + "</a> · <a href=\"" + kRecordsFileName +
         "\">Records</a></p>";
  return out + "</section>\n";
}

// The table's style rules are written by month_climate_section, so a page that shows the tableau
// needs that section too for its layout and print form.
std::string month_climate_tableau(YearMonth month,
                                  std::span<const MonthClimate> months,
                                  std::optional<YearMonth> in_progress,
                                  const Station& station) {
  const MonthClimate* subject = find_month(month, months);
  if (subject == nullptr) return {};
  const ClimateFigures figures = figures_of(*subject);
  // An empty in_progress compares unequal to any month, so the table then runs to the end of the
  // month.
  return tableau(*subject, figures,
                 left_out_of(*subject, figures.counts, in_progress),
                 in_progress == month, station) +
         "\n";
}

}  // namespace ventrelle::report
