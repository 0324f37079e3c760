/*
 * Composes the index page as one string: head and style, a title with the number of months, links,
 * the table, the charts and a footer. compose_index_page sorts its own copy of the months by date
 * before anything is written, and months_table counts on that order. Headings and cells both
 * follow kMonthFigures, so a figure added there gets its heading and its cells together.
 */
#include "report/index_page.h"

#include <algorithm>

#include "format/cell_text.h"
#include "recordfile/line_format.h"
#include "report/across_links.h"
#include "report/charts.h"
#include "report/style.h"
#include "report/text.h"

namespace ventrelle::report {

namespace {

std::string months_table(const std::vector<MonthFigures>& months) {
  std::string out =
      "<section><div class=\"scroll\"><table class=\"months\"><thead><tr>"
      "<th>Mois</th><th>Observations</th>";
  for (const MonthFigureRow& row : kMonthFigures) {
    out += std::string("<th>") + row.heading + " (" +
           row_of(row.quantity).unit + ")</th>";
  }
  out += "</tr></thead><tbody>";
  // Walked backwards over months sorted by date, so the latest month is the first row.
  for (auto m = months.rbegin(); m != months.rend(); ++m) {
    // The link is relative: the month pages must lie beside the index, under the name month_stem
    // gives.
    out += "<tr><th><a href=\"" + month_stem(m->year, m->month) + ".html\">" +
           month_and_year(m->year, m->month) + "</a></th><td>" +
           std::to_string(m->observations) + "</td>";
    for (const MonthFigureRow& row : kMonthFigures) {
      // A figure without a value becomes a dash, which keeps it apart from a measured 0.
      const std::optional<double>& value = (*m)[row.figure];
      out += "<td>" +
             (value ? french(*value, row_of(row.quantity).decimals)
                    : std::string(kDash)) +
             "</td>";
    }
    out += "</tr>";
  }
  return out + "</tbody></table></div></section>\n";
}

}  // namespace

std::string compose_index_page(std::vector<MonthFigures> months,
                               std::string_view version) {
  // The year decides before the month: December 2025 comes before January 2026, although 12 is
  // greater than 1.
  std::sort(months.begin(), months.end(),
            [](const MonthFigures& a, const MonthFigures& b) {
              return a.year != b.year ? a.year < b.year : a.month < b.month;
            });
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<title>Relevés par mois</title>\n<style>\n";
  out += page_style();
  out +=
      "</style>\n</head>\n<body>\n<header><h1>Relevés par mois</h1><p "
      "class=\"sub\">" +
      integer_text(static_cast<std::int64_t>(months.size())) + " mois" +
      "</p></header>\n";
  out += across_months_links(months);
  out += months_table(months);
  if (months.size() >= 2) {
    out += "<section><h2>Mois par mois</h2>";
    for (const MonthChartRow& chart : kMonthCharts) {
      out += std::string("<figure><figcaption class=\"title\">") +
             chart.caption + "</figcaption>" + svg_month_chart(months, chart) +
             "</figure>";
    }
    out += "</section>\n";
  }
  out += "<footer>Page écrite par ventrelle-report " + escaped(version) +
         ".</footer>\n</body>\n</html>\n";
  return out;
}

}  // namespace ventrelle::report
