#include "report/pages/climate_section.h"

#include <cmath>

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
    "table.tableau tfoot>tr>*{font-weight:600;border-top:2px solid "
    "var(--day,#c9d1d8)}"
    "@media print{section.climate h2{margin-top:.4em}"
    "section.climate ul{columns:3;margin:0;padding-left:1.2em}"
    "section.climate p{margin:.2em 0}"
    "section.tableau{break-before:page}"
    "section.tableau h2{margin-top:0;font-size:12pt}"
    "table.tableau{font-size:9.5pt}"
    "table.tableau td,table.tableau th{padding:1px 4px;line-height:1.3}"
    "section.tableau p{font-size:9pt;margin:6pt 0 0}}</style>";

const MonthClimate* find_month(YearMonth month,
                               std::span<const MonthClimate> months) {
  for (const MonthClimate& m : months) {
    if (m.year == month.year && m.month == month.month) return &m;
  }
  return nullptr;
}

// "3ᵉ mois de juillet le plus pluvieux sur 5".
std::string rank_text(const MonthRank& rank, int month, const char* most,
                      const char* least) {
  const bool top = rank.from_top <= rank.from_bottom;
  const int place = top ? rank.from_top : rank.from_bottom;
  std::string out = place == 1
                        ? std::string("Mois ") + of_month(month)
                        : std::to_string(place) + "ᵉ mois " + of_month(month);
  out += std::string(" le plus ") + (top ? most : least) + " sur " +
         std::to_string(rank.count);
  if (rank.tied > 0) out += " (à égalité)";
  return out;
}

std::string counts_list(const ClimateCounts& counts) {
  std::string out = "<ul class=\"counts\">";
  for (const CountRule& row : kCountRules) {
    out += "<li>" + std::string(row.label) + " (" + count_definition(row) +
           ") : <b>" + count_text(counts, row) + "</b></li>";
  }
  out += "<li>DJU de chauffage (base 18 °C) : <b>" + degree_days_text(counts) +
         "</b></li></ul>";
  return out;
}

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

std::string reading_cells(const std::optional<DayReading>& reading) {
  if (!reading) return "<td>" + std::string(kDash) + "</td><td></td>";
  return "<td>" + french(reading->value, 1) + "</td><td class=\"at\">" +
         hour_of(reading->instant) + "</td>";
}

// The tableau climatologique mensuel: every day of the month, those with
// too few observations marked, and the month's figures below.
std::string tableau(const MonthClimate& month, const ClimateFigures& figures,
                    int left_out, const Station& station) {
  std::string out =
      "<section class=\"tableau\"><h2>Tableau climatologique mensuel, " +
      month_and_year(month.year, month.month) + "</h2>" +
      station_particulars(station) +
      "<div class=\"scroll\"><table class=\"tableau\"><thead><tr>"
      "<th>Jour</th><th>Tn (°C)</th><th>à</th><th>Tx (°C)</th><th>à</th>"
      "<th>Moy. (°C)</th><th>RR (mm)</th><th>Rafale (km/h)</th>"
      "<th>Dir.</th><th>à</th><th>Rayonnement max (W/m²)</th>"
      "</tr></thead><tbody>";
  const int length = days_in_month(month.year, month.month);
  auto day = month.days.begin();
  bool marked = false;
  for (int d = 1; d <= length; ++d) {
    while (day != month.days.end() && day->day < d) ++day;
    const DayClimate* found =
        day != month.days.end() && day->day == d ? &*day : nullptr;
    out += "<tr><th>" + std::to_string(d);
    if (found && !day_counts(*found, DayQuantity::kTemperature)) {
      out += "*";
      marked = true;
    }
    out += "</th>";
    if (!found) {
      out += "<td colspan=\"10\" class=\"none\">" + std::string(kDash) +
             "</td></tr>";
      continue;
    }
    out += reading_cells(found->tn) + reading_cells(found->tx);
    out += cell(found->tn && found->tx
                    ? std::optional<Tenths>(
                          Tenths{tenths_of(found->tn->value).numerator +
                                     tenths_of(found->tx->value).numerator,
                                 2})
                    : std::nullopt);
    out += cell(found->rain, 1);
    if (found->gust) {
      out += "<td>" + french(found->gust->speed, 1) + "</td><td>" +
             (found->gust->sector >= 0
                  ? std::string(sector_name(
                        static_cast<std::size_t>(found->gust->sector)))
                  : std::string(kDash)) +
             "</td><td class=\"at\">" + hour_of(found->gust->instant) + "</td>";
    } else {
      out += "<td>" + std::string(kDash) + "</td><td></td><td></td>";
    }
    out += cell(found->solar_max, 0) + "</tr>";
  }
  out += "</tbody><tfoot><tr><th>Mois</th>" + cell(figures.mean_tn) +
         "<td></td>" + cell(figures.mean_tx) + "<td></td>" +
         cell(figures.mean_temperature) + cell(figures.rain) +
         "<td colspan=\"4\"></td></tr></tfoot></table></div>";
  const ClimateCounts& c = figures.counts;
  out += "<p class=\"sub\">";
  for (const CountRule& row : kCountRules) {
    out += std::string(row.label) + " (" + count_definition(row) +
           ") : " + count_text(c, row) + " ; ";
  }
  out += "DJU de chauffage (base 18 °C) : " + degree_days_text(c) +
         ". Moyennes et comptes sur " +
         plural(static_cast<std::uint64_t>(c.counted_days), "jour", "jours");
  if (left_out > 0) {
    out += " ; " + left_out_text(left_out) +
           (marked ? ", les jours incomplets marqués *" : "") +
           ", dont la pluie compte dans celle du mois";
  }
  return out + ".</p></section>";
}

}  // namespace

std::string month_climate_section(YearMonth month,
                                  std::span<const MonthClimate> months,
                                  std::optional<YearMonth> in_progress) {
  const MonthClimate* subject = find_month(month, months);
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
  std::string standing;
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
  if (anomaly.temperature_difference || anomaly.rain_ratio) {
    std::string text;
    if (anomaly.temperature_difference) {
      text = signed_french(*anomaly.temperature_difference) + " °C";
    }
    if (anomaly.rain_ratio) {
      if (!text.empty()) text += " et ";
      text += french(*anomaly.rain_ratio * 100, 0) + " % de la pluie";
    }
    text += std::string(anomaly.rain_ratio ? " de" : " par rapport à") +
            " vos mois " + of_month(month.month) + " précédents";
    standing += "<li>" + text + "</li>";
  }
  if (!standing.empty()) out += "<ul class=\"standing\">" + standing + "</ul>";
  out += "<p><a href=\"" + year_page_name(month.year) + "\">Année " +
         std::to_string(month.year) + "</a> · <a href=\"" + kRecordsFileName +
         "\">Records</a></p>";
  return out + "</section>\n";
}

std::string month_climate_tableau(YearMonth month,
                                  std::span<const MonthClimate> months,
                                  std::optional<YearMonth> in_progress,
                                  const Station& station) {
  const MonthClimate* subject = find_month(month, months);
  if (subject == nullptr) return {};
  const ClimateFigures figures = figures_of(*subject);
  return tableau(*subject, figures,
                 left_out_of(*subject, figures.counts, in_progress), station) +
         "\n";
}

}  // namespace ventrelle::report
