/*
 * Lays out the records as HTML tables: one over all the months, then one for each calendar month
 * that has data. The records themselves are worked out by records_of, called once per table; this
 * code only turns them into text. One constant list of rows sets the order, label, unit and
 * rounding for all the tables. A cell is built from the value's text and the date's text, the
 * latter linked to the month's or year's page and followed by its ties. On paper the monthly
 * tables and the navigation are hidden by the style, and a sentence says where to find them.
 */
#include "report/pages/records_page.h"

#include "report/month/month_summary.h"
#include "report/month/quantities.h"
#include "report/pages/across_links.h"
#include "report/pages/station_heading.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// Indexes the table by the enumerator's value, so `kQuantities` must stay in the order of
// `Quantity`. Being constexpr, it can fill the constant rows below.
constexpr int decimals_of(Quantity quantity) {
  return kQuantities[static_cast<std::size_t>(quantity)].decimals;
}

// A null unit and an empty one differ: null marks a count of days, written "12 jours", while
// empty, as for the UV index, is a measured value that simply has no unit. The decimals are not
// read when the unit is null.
struct RecordRow {
  RecordKind kind;
  const char* label;
  const char* unit;  // none for a count of days
  int decimals;
};

// In the order of the table; each value rounded as the month and year pages
// show its quantity.
constexpr RecordRow kRecordRows[] = {
    {RecordKind::kHighestTemperature, "Température la plus haute", "°C", 1},
    {RecordKind::kLowestTemperature, "Température la plus basse", "°C", 1},
    {RecordKind::kWarmestNight, "Nuit la plus chaude (Tn la plus haute)", "°C",
     1},
    {RecordKind::kColdestDay, "Journée la plus froide (Tx la plus basse)", "°C",
     1},
    {RecordKind::kLargestRange, "Plus grand écart du jour (Tx − Tn)", "°C", 1},
    {RecordKind::kStrongestGust, "Rafale la plus forte", "km/h", 1},
    {RecordKind::kStrongestWind, "Vent moyen le plus fort", "km/h",
     decimals_of(Quantity::kWindMean)},
    {RecordKind::kWettestDay, "Jour le plus pluvieux", "mm", 1},
    {RecordKind::kHighestRainRate, "Intensité de pluie la plus forte", "mm/h",
     decimals_of(Quantity::kRainRate)},
    {RecordKind::kHighestSolar, "Rayonnement solaire le plus fort", "W/m²",
     decimals_of(Quantity::kSolar)},
    {RecordKind::kHighestUv, "Indice UV le plus haut", "",
     decimals_of(Quantity::kUv)},
    {RecordKind::kHighestPressure, "Pression la plus haute", "hPa", 1},
    {RecordKind::kLowestPressure, "Pression la plus basse", "hPa", 1},
    {RecordKind::kWettestMonth, "Mois le plus pluvieux", "mm", 1},
    {RecordKind::kDriestMonth, "Mois le plus sec", "mm", 1},
    {RecordKind::kWarmestMonth, "Mois le plus chaud (moyenne)", "°C", 1},
    {RecordKind::kColdestMonth, "Mois le plus froid (moyenne)", "°C", 1},
    {RecordKind::kMostFrostDays, "Plus de jours de gel en un mois", nullptr, 0},
    {RecordKind::kMostSummerDays, "Plus de jours d'été en un mois", nullptr, 0},
    {RecordKind::kLongestDryRun, "Plus longue série de jours sans pluie",
     nullptr, 0},
    {RecordKind::kLongestRainRun, "Plus longue série de jours de pluie",
     nullptr, 0},
    {RecordKind::kLongestFrostRun, "Plus longue série de jours de gel", nullptr,
     0},
    {RecordKind::kWarmestYear, "Année la plus chaude (moyenne)", "°C", 1},
    {RecordKind::kColdestYear, "Année la plus froide (moyenne)", "°C", 1},
    {RecordKind::kWettestYear, "Année la plus pluvieuse", "mm", 1},
    {RecordKind::kDriestYear, "Année la plus sèche", "mm", 1},
};
// A kind added to the enumeration without a row here stops the build. Only the number is checked,
// so a row must not repeat another's kind.
static_assert(std::size(kRecordRows) == kRecordKindCount);

// Beyond this many, the others of a tie are counted rather than named.
constexpr std::size_t kTiesNamed = 3;

// The first column stays in view while a phone scrolls the places; the
// calendar months' tables, as wide as the first, one under the other. On
// paper, the records of all time alone, on one or two pages.
constexpr const char* kRecordsStyle =
    R"(.by-month{display:block}.print-only{display:none}
@media print{.by-month,nav.years{display:none}.print-only{display:block}}
table.records tbody th,table.records thead th:first-child{position:sticky;left:0;z-index:1;background:var(--bg);box-shadow:1px 0 0 var(--cell);min-width:9em}table.records tbody th{vertical-align:top}
table.records td{text-align:left;min-width:7.5em;vertical-align:top}table.records td:nth-child(2){white-space:nowrap;text-align:right;min-width:0}
table.records a,table.records .recent{white-space:nowrap}table.records .recent{color:var(--soft);font-size:.85em}
)";

// Month 0 marks the record of a whole year, which links to the year's page; anything else links to
// its month's page. The ties are dropped from a copy first, because tie_text writes them with
// links of their own.
std::string dated_text(const DatedValue& value) {
  DatedValue bare = value;
  bare.tied.clear();
  if (value.month == 0) {
    return "<a href=\"" + year_page_name(value.year) + "\">" +
           std::to_string(value.year) + "</a>";
  }
  return month_link(value.year, value.month, record_date(bare));
}

// Widened to a DatedValue so that a tied date or a run's end gets the same text and link as the
// record's own date.
std::string date_of(const TiedDate& date) {
  DatedValue dated;
  dated.year = date.year;
  dated.month = date.month;
  dated.day = date.day;
  return dated_text(dated);
}

// ", à égalité avec le 03/08/2025 et le 12/07/2027", ", à égalité avec
// 5 autres jours" or empty.
std::string tie_text(const RecordPlace& place) {
  const DatedValue& value = place.value;
  if (value.tied.empty()) return {};
  std::string out = ", à égalité avec ";
  // Only a run has an end, and this is tested before the rest: a run's start has a month and a day
  // too, and would otherwise be called a day. After it, month 0 means a year and day 0 a month.
  const bool run = place.until.has_value();
  const char* one = run                ? "autre série"
                    : value.month == 0 ? "autre année"
                    : value.day != 0   ? "autre jour"
                                       : "autre mois";
  const char* many = run                ? "autres séries"
                     : value.month == 0 ? "autres années"
                     : value.day != 0   ? "autres jours"
                                        : "autres mois";
  // Up to three ties are named; four give "à égalité avec 4 autres jours".
  if (value.tied.size() > kTiesNamed)
    return out + plural(value.tied.size(), one, many);
  for (std::size_t i = 0; i < value.tied.size(); ++i) {
    // "et" goes before the last one and commas before the others: "le A, le B et le C".
    if (i > 0) out += i + 1 == value.tied.size() ? " et " : ", ";
    // The article follows the kind of date: "celle du" for a run, "le" for a day, none for a month
    // or a year.
    out += run ? "celle du " : value.day != 0 ? "le " : "";
    out += date_of(value.tied[i]);
  }
  return out;
}

std::string value_text(const RecordRow& row, const DatedValue& value) {
  if (row.unit == nullptr) {
    // The count is rounded in tenths and brought back to whole days: 12 days are 120 tenths, then
    // 12.
    const auto days =
        static_cast<std::uint64_t>(rounded_tenths(value.value) / 10);
    return plural(days, "jour", "jours");
  }
  // The two-argument with_unit is told no number of decimals, so it serves only the rows of one
  // decimal; the others convert the value and pass their own.
  std::string shown = row.decimals == 1 ? with_unit(value.value, row.unit)
                                        : with_unit(value_of(value.value),
                                                    row.decimals, row.unit);
  // A negative sector means that the value has no direction; 0 is a real sector, hence the test
  // with `>=`.
  if (value.sector >= 0) {
    shown += std::string(" (") +
             sector_name(static_cast<std::size_t>(value.sector)) + ")";
  }
  return shown;
}

std::string when_text(const RecordPlace& place) {
  std::string out;
  const DatedValue& value = place.value;
  // The value's date is the start of the run and `until` its end. A run of one day has both equal
  // and is written as a single date, not "du ... au ..." with the same day twice.
  if (place.until &&
      *place.until != TiedDate{value.year, value.month, value.day}) {
    out = "du " + dated_text(value) + " au " + date_of(*place.until);
  } else {
    out = dated_text(place.value);
  }
  out += tie_text(place);
  if (place.recent) out += " <span class=\"recent\">(récent)</span>";
  return out;
}

// With `all_time` false, the kinds that across_months picks out are skipped, so a calendar month's
// table has fewer rows than the first. `caption` and `id` are put in unescaped and must already be
// fit for HTML.
std::string records_table(const ClimateRecords& records, bool all_time,
                          const std::string& caption, const std::string& id) {
  std::string out = "<section id=\"" + id + "\"><h2>" + caption +
                    "</h2><div class=\"scroll\"><table class=\"records\">"
                    "<thead><tr><th>Record</th><th>Valeur</th><th>Date</th>"
                    "<th>2ᵉ</th><th>3ᵉ</th></tr></thead><tbody>";
  for (const RecordRow& row : kRecordRows) {
    if (!all_time && across_months(row.kind)) continue;
    // A reference into `records`, which the caller may pass as a temporary: it lives until this
    // call returns, and nothing of it is kept beyond the text.
    const std::vector<RecordPlace>& places = records.of(row.kind);
    out += std::string("<tr><th>") + row.label + "</th>";
    // A record that nobody holds yet keeps its row, with a dash and three empty cells, so the
    // table's five columns stay filled. The return to the loop here also guards the reading of
    // `places[0]` below.
    if (places.empty()) {
      out +=
          "<td>" + std::string(kDash) + "</td><td></td><td></td><td></td></tr>";
      continue;
    }
    out += "<td>" + value_text(row, places[0].value) + "</td><td>" +
           when_text(places[0]) + "</td>";
    // Counts to `kRecordPlaces`, not to the places found, so a missing second or third still gets
    // its empty cell. The heading names the 2nd and 3rd places by hand and must change along with
    // that constant.
    for (std::size_t i = 1; i < kRecordPlaces; ++i) {
      out += "<td>";
      if (i < places.size()) {
        out += value_text(row, places[i].value) + "<br>" + when_text(places[i]);
      }
      out += "</td>";
    }
    out += "</tr>";
  }
  return out + "</tbody></table></div></section>\n";
}

}  // namespace

std::string compose_records_page(std::span<const MonthClimate> months,
                                 std::optional<YearMonth> in_progress,
                                 const std::string& version,
                                 const Station& station) {
  std::string out = head_across_months("Records", kRecordsStyle);
  std::string since;
  // Without a first day, `since` stays empty and the sentence ends after the count of months.
  if (const std::optional<TiedDate> first = first_day_of(months)) {
    DatedValue dated;
    dated.year = first->year;
    dated.month = first->month;
    dated.day = first->day;
    since = ", depuis le " + record_date(dated);
  }
  out += "<header><h1>Records</h1>" + station_heading(station) +
         "<p class=\"sub\">Sur " +
         plural(months.size(), "mois", "mois") + " de relevés" + since +
         "</p><nav "
         "class=\"years\"><a href=\"" +
         std::string(kIndexFileName) + "\">Tous les mois</a></nav></header>\n";
  out += records_table(records_of(months, in_progress), true, "Tous les temps",
                       "tous");
  std::string nav = "<nav class=\"years\">Par mois :";
  std::string tables;
  for (int m = 1; m <= 12; ++m) {
    bool present = false;
    // A calendar month found in none of the kept months, whatever the year, gets neither a link
    // nor a table.
    for (const MonthClimate& month : months) present |= month.month == m;
    if (!present) continue;
    // The same id serves the link and the section, "#m8" and "m8" for August; the two must stay
    // equal or the link leads nowhere.
    std::string id = "m";
    id += std::to_string(m);
    nav += " <a href=\"#" + id + "\">" + month_name(m) + "</a>";
    std::string caption = "Records ";
    caption += of_month(m);
    tables +=
        records_table(records_of(months, in_progress, m), false, caption, id);
  }
  // Link list and tables are dropped together when there is no month, and so is the printed
  // sentence that speaks of them.
  if (!tables.empty()) {
    out += nav + "</nav><div class=\"by-month\">" + tables + "</div>\n";
    out += "<p class=\"sub print-only\">Les records de chaque mois de "
           "l'année sont sur la page à l'écran.</p>\n";
  }
  // The limits and the definition of a rain day are read from the constants and the rule, so those
  // parts of the note follow a change there; the rest of the wording has to be kept in step by
  // hand.
  out +=
      "<p class=\"sub\">Les records de mois portent sur les mois "
      "complets (pas plus de " +
      std::to_string(kMaxDaysMissing) + " jours manquants, ni plus de " +
      std::to_string(kMaxDaysMissingInARow) +
      " de suite), ceux d'année sur les années dont les douze mois sont "
      "complets ; ceux des relevés, sur tous les jours, sauf la nuit la plus "
      "chaude, la journée la plus froide et l'écart du jour, sur les jours "
      "dont la température compte. Une série de jours s'arrête à un jour "
      "manquant ou qui ne compte pas ; un jour sans pluie est un jour dont la "
      "pluie compte sans être un jour de pluie (" +
      count_definition(rule_of(&ClimateCounts::rain_days)) +
      "). Une pluie, un rayonnement, un indice UV, "
      "un compte ou une série de zéro n'est pas un record ; un mois ou une "
      "année sans pluie tient le record du plus sec. «\u00A0récent\u00A0» : "
      "dans les douze mois avant le dernier jour relevé.</p>\n";
  return out + foot_across_months(version);
}

}  // namespace ventrelle::report
