#include "report/pages/records_page.h"

#include "report/month/month_summary.h"
#include "report/pages/station_heading.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

struct RecordRow {
  const char* label;
  const char* unit;
  std::optional<DatedValue> ClimateRecords::*month_record;  // or
  std::optional<DatedValue> DayExtremes::*day_record;
};

inline constexpr RecordRow kRecordRows[] = {
    {"Température la plus haute", "°C", nullptr,
     &DayExtremes::highest_temperature},
    {"Température la plus basse", "°C", nullptr,
     &DayExtremes::lowest_temperature},
    {"Rafale la plus forte", "km/h", nullptr, &DayExtremes::strongest_gust},
    {"Jour le plus pluvieux", "mm", nullptr, &DayExtremes::wettest_day},
    {"Mois le plus pluvieux", "mm", &ClimateRecords::wettest_month, nullptr},
    {"Mois le plus sec", "mm", &ClimateRecords::driest_month, nullptr},
    {"Pression la plus haute", "hPa", nullptr, &DayExtremes::highest_pressure},
    {"Pression la plus basse", "hPa", nullptr, &DayExtremes::lowest_pressure},
    {"Mois le plus chaud (moyenne)", "°C", &ClimateRecords::warmest_month,
     nullptr},
    {"Mois le plus froid (moyenne)", "°C", &ClimateRecords::coldest_month,
     nullptr},
};

// Beyond this many, the others of a tie are counted rather than named.
constexpr std::size_t kTiesNamed = 3;

// ", à égalité avec le 03/08/2025 et le 12/07/2027", ", à égalité avec
// 5 autres jours" or empty.
std::string tie_text(const DatedValue& value) {
  if (value.tied.empty()) return {};
  std::string out = ", à égalité avec ";
  const bool days = value.day != 0;
  if (value.tied.size() > kTiesNamed) {
    return out + plural(value.tied.size(), days ? "autre jour" : "autre mois",
                        days ? "autres jours" : "autres mois");
  }
  for (std::size_t i = 0; i < value.tied.size(); ++i) {
    const TiedDate& tie = value.tied[i];
    if (i > 0) out += i + 1 == value.tied.size() ? " et " : ", ";
    DatedValue dated;
    dated.year = tie.year;
    dated.month = tie.month;
    dated.day = tie.day;
    out += (days ? "le " : "") +
           month_link(tie.year, tie.month, record_date(dated));
  }
  return out;
}

std::string records_table(const ClimateRecords& records,
                          const std::string& caption, const std::string& id) {
  std::string out = "<section id=\"" + id + "\"><h2>" + caption +
                    "</h2><div class=\"scroll\"><table class=\"records\">"
                    "<thead><tr><th>Record</th><th>Valeur</th><th>Date</th>"
                    "</tr></thead><tbody>";
  for (const RecordRow& row : kRecordRows) {
    const std::optional<DatedValue>& value = row.month_record
                                                 ? records.*row.month_record
                                                 : records.days.*row.day_record;
    out += std::string("<tr><th>") + row.label + "</th>";
    if (!value) {
      out += "<td>" + std::string(kDash) + "</td><td></td></tr>";
      continue;
    }
    std::string shown = with_unit(value->value, row.unit);
    if (value->sector >= 0) {
      shown += std::string(" (") +
               sector_name(static_cast<std::size_t>(value->sector)) + ")";
    }
    out += "<td>" + shown + "</td><td>" +
           month_link(value->year, value->month, record_date(*value)) +
           tie_text(*value) + "</td></tr>";
  }
  return out + "</tbody></table></div></section>\n";
}

// ", depuis le 14/12/2023": the first day the files hold.
std::string since_text(std::span<const MonthClimate> months) {
  for (const MonthClimate& month : months) {
    if (month.days.empty()) continue;
    DatedValue first;
    first.year = month.year;
    first.month = month.month;
    first.day = month.days.front().day;
    return ", depuis le " + record_date(first);
  }
  return {};
}

}  // namespace

std::string compose_records_page(std::span<const MonthClimate> months,
                                 std::optional<YearMonth> in_progress,
                                 const std::string& version,
                                 const Station& station) {
  std::string out = head_across_months("Records");
  out += "<header><h1>Records</h1>" + station_heading(station) +
         "<p class=\"sub\">Sur " + plural(months.size(), "mois", "mois") +
         " de relevés" + since_text(months) +
         "</p><nav "
         "class=\"years\"><a href=\"" +
         std::string(kIndexFileName) + "\">Tous les mois</a></nav></header>\n";
  out +=
      records_table(records_of(months, in_progress), "Tous les temps", "tous");
  std::string nav = "<nav class=\"years\">Par mois :";
  std::string tables;
  for (int m = 1; m <= 12; ++m) {
    bool present = false;
    for (const MonthClimate& month : months) present |= month.month == m;
    if (!present) continue;
    std::string id = "m";
    id += std::to_string(m);
    nav += " <a href=\"#" + id + "\">" + month_name(m) + "</a>";
    std::string caption = "Records ";
    caption += of_month(m);
    tables += records_table(records_of(months, in_progress, m), caption, id);
  }
  if (!tables.empty()) {
    out += nav + "</nav><div class=\"by-month\">" + tables + "</div>\n";
  }
  out +=
      "<p class=\"sub\">Les records de mois portent sur les mois "
      "complets (pas plus de " +
      std::to_string(kMaxDaysMissing) + " jours manquants, ni plus de " +
      std::to_string(kMaxDaysMissingInARow) +
      " de suite) ; ceux des relevés, sur tous les jours.</p>\n";
  return out + foot_across_months(version);
}

}  // namespace ventrelle::report
