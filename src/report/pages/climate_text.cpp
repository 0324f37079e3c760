/*
 * Turns climate figures into the French text and HTML that several pages show, so that they word
 * them alike. Each function builds its result from its arguments, with no state kept between
 * calls; the one pairing is that head_across_months opens a document which foot_across_months
 * closes. A rule carries a pointer to the member of ClimateCounts it describes, so one function
 * serves every rule of its kind. Empty optionals, and temperature or gust figures with no day
 * behind them, come out as kDash.
 */
#include "report/pages/climate_text.h"

#include <algorithm>

#include "recordfile/line_format.h"
#include "report/text/style.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

std::string two_digits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

// The links between years, the months table and the records side by side.
constexpr const char* kAcrossMonthsStyle =
    R"(nav.years{display:flex;flex-wrap:wrap;gap:4px 18px;margin:0 0 1em}
table.months{font-size:.85rem}table.months td{white-space:nowrap}table.months th,table.months td{padding:3px 5px}
.by-month{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(420px,100%),1fr));gap:0 24px}
table.records tbody th{white-space:normal}
table.months tr.total>*{font-weight:600;border-top:2px solid var(--day,#c9d1d8)}
)";

}  // namespace

std::string count_definition(const CountRule& rule) {
  struct Figure {
    const char* name;
    const char* unit;
  };
  // Indexed by the value of CountedFigure, so the order here has to follow that of the
  // enumerators.
  static constexpr Figure kFigures[] = {
      {"Tn", "°C"}, {"Tx", "°C"}, {"RR", "mm"}, {"rafale", "km/h"}};
  const Figure& figure = kFigures[static_cast<int>(rule.figure)];
  // Thresholds are in tenths: 580 is shown as "58", while -55 keeps its decimal and is shown as
  // "−5,5".
  const int decimals = rule.threshold % 10 == 0 ? 0 : 1;
  std::string number =
      french(static_cast<double>(rule.threshold) / 10, decimals);
  if (number[0] == '-') number.replace(0, 1, "−");
  return std::string(figure.name) + kNoBreakSpace + (rule.at_most ? "≤" : "≥") +
         kNoBreakSpace + number + kNoBreakSpace + figure.unit;
}

std::string count_text(const ClimateCounts& counts, const CountRule& rule) {
  const bool temperature =
      rule.figure == CountedFigure::kTn || rule.figure == CountedFigure::kTx;
  // Rain has no such test: its count is shown as a number even when no day counted for the
  // temperature.
  if ((temperature && counts.counted_days == 0) ||
      (rule.figure == CountedFigure::kGust && counts.gust_days == 0)) {
    return kDash;
  }
  return std::to_string(counts.*rule.count);
}

std::string degree_days_text(const ClimateCounts& counts,
                             const DegreeDayRule& rule) {
  return counts.counted_days == 0 ? std::string(kDash)
                                  : french(counts.*rule.total);
}

std::string degree_days_base() {
  return with_unit(static_cast<double>(kDegreeDayBase) / 10, 0, "°C");
}

std::string degree_days_definition(const DegreeDayRule& rule) {
  return std::string(rule.label) + ", base " + degree_days_base() + " : " +
         rule.definition + " par jour";
}

const MonthClimate* find_month(YearMonth month,
                               std::span<const MonthClimate> months) {
  // The first match wins, and the pointer returned refers into the caller's array, so it lasts no
  // longer than that array.
  for (const MonthClimate& m : months) {
    if (m.year == month.year && m.month == month.month) return &m;
  }
  return nullptr;
}

std::string of_month(int month) {
  const std::string name = month_name(month);
  // Elision before a vowel: avril, août and octobre are the French month names that need it.
  return (name[0] == 'a' || name[0] == 'o' ? "d'" : "de ") + name;
}

std::string signed_french(Tenths value) {
  const std::string text = french(value);
  // The rounded text decides, not the value: a thirtieth of a tenth prints as "0,0" and so takes
  // no plus sign.
  if (text[0] == '-' || text.find_first_not_of("0,") == std::string::npos) {
    return text;
  }
  std::string out = "+";
  return out += text;
}

std::string value_text(const std::optional<double>& value, int decimals) {
  return value ? french(*value, decimals) : std::string(kDash);
}

std::string value_text(const std::optional<Tenths>& value) {
  return value ? french(*value) : std::string(kDash);
}

std::string record_date(const DatedValue& value) {
  if (value.instant) {
    const std::string text = date_time_text(*value.instant);
    // Relies on the fixed layout "14/07/2026 15:20": ten characters of date, one separator, then
    // five of time. Whatever follows the minutes is dropped.
    return text.substr(0, 10) + " à " + text.substr(11, 5);
  }
  // Day 0 marks a value that belongs to a whole month.
  if (value.day == 0) return month_and_year(value.year, value.month);
  return two_digits(value.day) + '/' + two_digits(value.month) + '/' +
         std::to_string(value.year);
}

std::string month_link(int year, int month, const std::string& text) {
  return "<a href=\"" + month_stem({year, month}) + ".html\">" + text + "</a>";
}

int left_out_of(const MonthClimate& month, const ClimateCounts& counts,
                std::optional<YearMonth> in_progress) {
  // An empty `in_progress` equals no month, so every month is then treated as ended.
  if (in_progress == YearMonth{month.year, month.month}) {
    return counts.left_out_days;
  }
  // For a month of 31 days with 25 counted and 3 left out, this gives max(3, 31 - 25) = 6: the
  // days that had no reading are included.
  return std::max(counts.left_out_days,
                  days_in_month(month.year, month.month) - counts.counted_days);
}

std::string left_out_text(int left_out) {
  if (left_out == 0) return {};
  return plural(static_cast<std::uint64_t>(left_out),
                "jour laissé de côté (trop peu de relevés)",
                "jours laissés de côté (trop peu de relevés)");
}

std::string head_across_months(const std::string& title,
                               const std::string& style) {
  // `style` comes last so that a page's own rules win over shared ones of equal weight. It is
  // inserted as it stands, whereas the title is escaped.
  return "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta "
         "charset=\"utf-8\">\n<meta name=\"viewport\" "
         "content=\"width=device-width, initial-scale=1\">\n<title>" +
         escaped(title) + "</title>\n<style>\n" + page_style() +
         kAcrossMonthsStyle + style + "</style>\n</head>\n<body>\n";
}

std::string foot_across_months(const std::string& version) {
  return "<footer>Page générée par ventrelle-report " + escaped(version) +
         ".</footer>\n</body>\n</html>\n";
}

}  // namespace ventrelle::report
