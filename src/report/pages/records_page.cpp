#include "report/pages/records_page.h"

#include "report/month/month_summary.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

struct RecordRow {
  const char* label;
  const char* unit;
  int decimals;
  std::optional<DatedValue> ClimateRecords::*month_record;  // or
  std::optional<DatedValue> DayExtremes::*day_record;
};

inline constexpr RecordRow kRecordRows[] = {
    {"Température la plus haute", "°C", 1, nullptr,
     &DayExtremes::highest_temperature},
    {"Température la plus basse", "°C", 1, nullptr,
     &DayExtremes::lowest_temperature},
    {"Rafale la plus forte", "km/h", 1, nullptr, &DayExtremes::strongest_gust},
    {"Jour le plus pluvieux", "mm", 1, nullptr, &DayExtremes::wettest_day},
    {"Mois le plus pluvieux", "mm", 1, &ClimateRecords::wettest_month, nullptr},
    {"Mois le plus sec", "mm", 1, &ClimateRecords::driest_month, nullptr},
    {"Pression la plus haute", "hPa", 1, nullptr,
     &DayExtremes::highest_pressure},
    {"Pression la plus basse", "hPa", 1, nullptr,
     &DayExtremes::lowest_pressure},
    {"Mois le plus chaud (moyenne)", "°C", 1, &ClimateRecords::warmest_month,
     nullptr},
    {"Mois le plus froid (moyenne)", "°C", 1, &ClimateRecords::coldest_month,
     nullptr},
};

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
    std::string shown = with_unit(value->value, row.decimals, row.unit);
    if (value->sector >= 0) {
      shown += std::string(" (") +
               sector_name(static_cast<std::size_t>(value->sector)) + ")";
    }
    out += "<td>" + shown + "</td><td>" +
           month_link(value->year, value->month, record_date(*value)) +
           "</td></tr>";
  }
  return out + "</tbody></table></div></section>\n";
}

}  // namespace

std::string compose_records_page(std::span<const MonthClimate> months,
                                 std::optional<YearMonth> in_progress,
                                 const std::string& version) {
  std::string out = head_across_months("Records");
  out += "<header><h1>Records</h1><p class=\"sub\">Sur " +
         plural(months.size(), "mois", "mois") +
         " de relevés</p><nav "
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
