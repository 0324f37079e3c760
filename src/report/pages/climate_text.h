// What the year page, the records page and the month page's climate section
// share: the counts with their French definitions, the dates of records and
// the head of a page across months.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "report/climate/climate.h"
#include "report/pages/across_links.h"

namespace ventrelle::report {

// The count's definition, from its rule: "Tn ≤ −5 °C", "RR ≥ 1 mm",
// "rafale ≥ 58 km/h", with no-break spaces: a threshold cut across two
// lines reads as another.
std::string count_definition(const CountRule& rule);

// A count as shown: the dash for a temperature's when no day counted for
// the temperature, and for a gust's when no day had a gust, which is no
// zero.
std::string count_text(const ClimateCounts& counts, const CountRule& rule);

// The degree days as shown, the dash likewise.
std::string degree_days_text(const ClimateCounts& counts,
                             const DegreeDayRule& rule);

// "18 °C", of kDegreeDayBase.
std::string degree_days_base();

// "DJU de chauffage, base 18 °C : max(0, 18 − (Tn + Tx) / 2) par jour".
std::string degree_days_definition(const DegreeDayRule& rule);

// "de juillet", "d'avril".
std::string of_month(int month);

// The month of `months` that is `month`, if there is one.
const MonthClimate* find_month(YearMonth month,
                               std::span<const MonthClimate> months);

// "+1,8", "-0,4", "0,0": a difference, its sign shown.
std::string signed_french(Tenths value);

// "3,2" or the dash.
std::string value_text(const std::optional<double>& value, int decimals);
std::string value_text(const std::optional<Tenths>& value);

// When a record was seen: "14/07/2026 à 15:20" for a reading, "14/07/2026"
// for a day's value, "juillet 2026" for a month's.
std::string record_date(const DatedValue& value);

// The month's page link around `text` (already HTML).
std::string month_link(int year, int month, const std::string& text);

// The days of `month` not counted: `counts.left_out_days` for the month in
// progress, whose days to come are not missing; every day not counted for
// a month that has ended, its last days without a reading too.
int left_out_of(const MonthClimate& month, const ClimateCounts& counts,
                std::optional<YearMonth> in_progress);

// "3 jours laissés de côté (trop peu de relevés) : ..." or empty.
std::string left_out_text(int left_out);

// From the doctype to the opened body, with the shared style sheet and the
// rules of the pages across months, then `style`.
std::string head_across_months(const std::string& title,
                               const std::string& style = {});

// The footer and the end of the page.
std::string foot_across_months(const std::string& version);

}  // namespace ventrelle::report
