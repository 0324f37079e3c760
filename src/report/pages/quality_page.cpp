/*
 * Writes one HTML page as a single string, in the order it is read: totals over all the months,
 * the table of rules, the corrections section handed in by the caller, then a section for each
 * month with flags. The small text helpers each fill one cell of a month's table, and nothing is
 * shared between calls. Month sections are taken from the end of the span, so the page is newest
 * first only if the caller passes the months oldest first. The anchors come from a public
 * function, so a link made elsewhere with it meets the same id.
 */
#include "report/pages/quality_page.h"

#include "format/cell_text.h"
#include "report/pages/across_links.h"
#include "report/pages/climate_text.h"
#include "report/pages/station_heading.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

constexpr const char* kQualityStyle =
    "table.flags td,table.checks td{text-align:left}"
    "table.flags td:first-child{white-space:nowrap}"
    "table.flags td.line{font-family:ui-monospace,monospace;"
    "white-space:nowrap}\n";

// Decimals and unit come from the quantity's own row, so a flagged value and its neighbours of the
// same quantity read alike.
std::string reading_text(Quantity quantity, double value) {
  const QuantityRow& row = row_of(quantity);
  return with_unit(value, row.decimals, row.unit);
}

// The flag's own label, when it has one, goes before the quantity's and is escaped; the quantity's
// label goes into the page as it is.
std::string quantity_text(const QualityFlag& flag) {
  std::string text = row_of(flag.quantity).label;
  if (!flag.label.empty()) text = escaped(flag.label) + " " + text;
  return text;
}

// The readings the flag was judged against.
std::string neighbours_text(const QualityFlag& flag) {
  const auto shown = [&](Quantity quantity, double value) {
    return reading_text(quantity, value);
  };
  // For the dew point and the gust, `previous` holds a reading of another quantity, the
  // temperature or the mean wind, so it must be shown with that one's unit. Without it they end at
  // the dash, and `next` is not looked at.
  switch (flag.check) {
    case Check::kDewPoint:
      if (!flag.previous) break;
      return "température " + shown(Quantity::kTemperature, *flag.previous);
    case Check::kGustBelowMean:
      if (!flag.previous) break;
      return "vent moyen " + shown(Quantity::kWindMean, *flag.previous);
    // Either neighbour may be absent: both give "avant ... · après ...", one gives its half alone,
    // none falls through to the dash.
    default: {
      std::string text;
      if (flag.previous) text = "avant " + shown(flag.quantity, *flag.previous);
      if (flag.next) {
        if (!text.empty()) text += " · ";
        text += "après " + shown(flag.quantity, *flag.next);
      }
      if (!text.empty()) return text;
    }
  }
  return kDash;
}

// A flag on a single reading has `until` equal to `instant` and shows one date; otherwise both
// ends are given.
std::string when_text(const QualityFlag& flag) {
  std::string text = date_time_text(flag.instant);
  if (flag.until != flag.instant) {
    text += " au " + date_time_text(flag.until);
  }
  return text;
}

std::string month_part(const MonthClimate& month) {
  std::string out =
      "<section id=\"" + quality_anchor(month.year, month.month) + "\"><h2>" +
      month_link(month.year, month.month,
                 month_and_year(month.year, month.month)) +
      "</h2><p>" + plural(month.left_out, "relevé écarté", "relevés écartés");
  out += ", " + plural(month.flag_count, "signalement", "signalements");
  // The list can be shorter than the count, so the total is taken from `flag_count`: 250 flags
  // with 200 kept read as 250 signalements, of which the first 200 are listed.
  if (month.flags.size() < month.flag_count) {
    out += ", dont les " + count_text(month.flags.size()) +
           " premiers sont listés ici";
  }
  out +=
      ".</p><div class=\"scroll\"><table class=\"flags\"><thead><tr>"
      "<th>Date et heure</th><th>Grandeur</th><th>Valeur</th>"
      "<th>Voisins</th><th>Raison</th><th>Pour le garder</th></tr></thead>"
      "<tbody>";
  // Walked backwards, so the flag stored last is the top row.
  for (auto flag = month.flags.rbegin(); flag != month.flags.rend(); ++flag) {
    out += "<tr><td>" + when_text(*flag) + "</td><td>" + quantity_text(*flag) +
           "</td><td>" + reading_text(flag->quantity, flag->value) +
           "</td><td>" + neighbours_text(*flag) + "</td><td>" +
           escaped(reason_of(*flag)) + "</td><td class=\"line\">" +
           escaped(keep_line(*flag)) + "</td></tr>";
  }
  return out + "</tbody></table></div></section>\n";
}

std::string rules_table() {
  std::string out =
      "<details><summary>Les contrôles</summary><div class=\"scroll\">"
      "<table class=\"checks\"><thead><tr><th>Grandeur</th><th>Règle</th>"
      "</tr></thead><tbody>";
  // Filled from `kChecks`, so a rule added there shows here with no change to the page.
  for (const CheckRow& row : kChecks) {
    out += std::string("<tr><td>") + row_of(row.quantity).label + "</td><td>" +
           escaped(row.rule) + "</td></tr>";
  }
  return out + "</tbody></table></div></details>\n";
}

}  // namespace

std::string quality_anchor(int year, int month) {
  std::string digits = integer_text(year);
  // The year is padded to four digits and the month to two, which keeps the ids in one form: year
  // 987, month 3 gives "m0987-03".
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "m" + digits + (month < 10 ? "-0" : "-") + integer_text(month);
}

std::string compose_quality_page(std::span<const MonthClimate> months,
                                 const std::string& corrections,
                                 const std::string& version,
                                 const Station& station) {
  // Summed over every month, those without flags included, and from the counts rather than the
  // lists, which may be cut short.
  std::uint64_t left_out = 0;
  std::uint64_t flagged = 0;
  for (const MonthClimate& month : months) {
    left_out += month.left_out;
    flagged += month.flag_count;
  }
  std::string out = head_across_months("Contrôle de qualité", kQualityStyle);
  out +=
      "<header><h1>Contrôle de qualité</h1>" + station_heading(station) +
      "<p class=\"sub\">Sur " + plural(months.size(), "mois", "mois") +
      " de relevés : " + plural(left_out, "relevé écarté", "relevés écartés") +
      ", " + plural(flagged, "signalement", "signalements") +
      "</p><nav class=\"years\"><a href=\"" + kIndexFileName +
      "\">Tous les mois</a></nav></header>\n";
  out +=
      "<p>Un relevé écarté n'entre dans aucun chiffre, graphique, record ni "
      "dans le climat gardé. Pour en garder un (un vrai extrême), copiez sa "
      "ligne dans le fichier des corrections, WLL_Corrections.txt, à côté des "
      "fichiers mensuels.</p>\n";
  out += rules_table();
  // The user's corrections, applied or not, come before what the checks
  // flagged.
  out += corrections;
  bool any = false;
  for (auto month = months.rbegin(); month != months.rend(); ++month) {
    // A month without flags gets no section and so no anchor, though its readings left out still
    // count in the totals above.
    if (month->flag_count == 0) continue;
    any = true;
    out += month_part(*month);
  }
  if (!any) out += "<p>Aucun relevé signalé.</p>\n";
  return out + foot_across_months(version);
}

}  // namespace ventrelle::report
