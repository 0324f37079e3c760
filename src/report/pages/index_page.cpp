#include "report/pages/index_page.h"

#include <algorithm>

#include "format/cell_text.h"
#include "recordfile/line_format.h"
#include "report/pages/across_links.h"
#include "report/pages/charts.h"
#include "report/pages/climate_text.h"
#include "report/pages/station_heading.h"
#include "report/text/style.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// The figure of a year from its months' figures: the lowest of the minima,
// the highest of the maxima, the sum of the totals; no mean of means.
std::optional<double> year_value(const MonthFigureRow& row,
                                 const std::optional<double>& so_far,
                                 const std::optional<double>& month) {
  if (!month) return so_far;
  switch (row.statistic) {
    case Statistic::kMin:
      return so_far ? std::min(*so_far, *month) : *month;
    case Statistic::kMax:
      return so_far ? std::max(*so_far, *month) : *month;
    case Statistic::kTotal:
      return so_far.value_or(0) + *month;
    default:
      return std::nullopt;
  }
}

// Nothing for a month or year that stands whole (`MonthSummary::complete`);
// its share of the time for one that does not, unless its observations fill
// the time and it is partial by its days' temperatures (or in progress).
std::string coverage_mark(std::uint64_t observations, double coverage,
                          bool complete) {
  if (observations == 0)
    return " <small class=\"partial\">aucun relevé</small>";
  if (complete) return {};
  if (coverage >= 1) return " <small class=\"partial\">partiel</small>";
  return " <small class=\"partial\">partiel, " + share_text(coverage) +
         "</small>";
}

std::string figure_cells(const MonthFigures& figures) {
  std::string out = "<td>" + count_text(figures.observations) + "</td>";
  for (const MonthFigureRow& row : kMonthFigures) {
    const std::optional<double>& value = figures[row.figure];
    out += "<td>" + value_text(value, row_of(row.quantity).decimals) + "</td>";
  }
  return out;
}

// Oldest first, as the charts: a group of rows per year, its figures first.
std::string months_table(const std::vector<MonthFigures>& months) {
  std::string out =
      "<section><div class=\"scroll\"><table class=\"months\"><thead><tr>"
      "<th>Mois</th><th>Observations</th>";
  for (const MonthFigureRow& row : kMonthFigures) {
    out += std::string("<th>") + row.heading + " (" +
           row_of(row.quantity).unit + ")</th>";
  }
  out += "</tr></thead>";
  for (std::size_t first = 0; first < months.size();) {
    std::size_t end = first;
    MonthFigures year;
    year.year = months[first].year;
    double covered = 0;
    int complete = 0;
    while (end < months.size() && months[end].year == year.year) {
      const MonthFigures& month = months[end];
      year.observations += month.observations;
      covered += month.coverage;
      complete += month.complete;
      for (const MonthFigureRow& row : kMonthFigures) {
        year[row.figure] = year_value(row, year[row.figure], month[row.figure]);
      }
      ++end;
    }
    out += "<tbody><tr class=\"year\"><th>Année " + integer_text(year.year);
    // Of the twelve months' time, as the months' marks.
    out += coverage_mark(year.observations, covered / 12, complete == 12);
    out += "</th>" + figure_cells(year) + "</tr>";
    for (; first < end; ++first) {
      const MonthFigures& month = months[first];
      out += "<tr><th>" + month_link(month.year, month.month,
                                     month_and_year(month.year, month.month));
      out += coverage_mark(month.observations, month.coverage, month.complete);
      out += "</th>" + figure_cells(month) + "</tr>";
    }
    out += "</tbody>";
  }
  return out + "</table></div></section>\n";
}

// A month missing from the table is said so where it would be looked for.
std::string unread_notices(const std::vector<UnreadFile>& unread) {
  std::string out;
  for (const UnreadFile& file : unread) {
    out += "<p class=\"notice\"><b>" + escaped(file.name) +
           "</b> ne peut être lu : " + escaped(file.reason) + ".</p>\n";
  }
  return out;
}

}  // namespace

std::string compose_index_page(std::vector<MonthFigures> months,
                               const std::vector<UnreadFile>& unread,
                               std::string_view version,
                               const Station& station) {
  std::sort(months.begin(), months.end(),
            [](const MonthFigures& a, const MonthFigures& b) {
              return a.year != b.year ? a.year < b.year : a.month < b.month;
            });
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<title>Relevés par mois</title>\n<style>\n";
  out += page_style();
  out += "</style>\n</head>\n<body>\n<header><h1>Relevés par mois</h1>" +
         station_heading(station) + "<p class=\"sub\">" +
         count_text(months.size()) + " mois";
  if (!unread.empty()) {
    out += ", " +
           plural(unread.size(), "fichier illisible", "fichiers illisibles");
  }
  out += "</p></header>\n" + unread_notices(unread);
  out += across_months_links(months);
  out += months_table(months);
  if (months.size() >= 2) {
    out += "<section class=\"charts\"><h2>Mois par mois</h2>";
    for (const MonthChartRow& chart : kMonthCharts) {
      out += std::string("<figure><figcaption class=\"title\">") +
             chart.caption + "</figcaption>" + svg_month_chart(months, chart) +
             "</figure>";
    }
    out += "</section>\n";
  }
  return out += foot_across_months(std::string(version));
}

}  // namespace ventrelle::report
