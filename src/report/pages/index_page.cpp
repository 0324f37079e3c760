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

// The month in progress and its latest observation, when the front page
// has them.
struct InProgress {
  YearMonth month;
  std::int64_t latest = 0;
};

// "en cours, provisoire au 02/01 à 21:30": not partial, not yet whole.
std::string in_progress_mark(const InProgress& in_progress) {
  return " <small class=\"partial\">en cours, provisoire au " +
         day_and_time(in_progress.latest) + "</small>";
}

// Oldest first, as the charts: a group of rows per year, its figures first.
std::string months_table(const std::vector<MonthFigures>& months,
                         const std::optional<InProgress>& in_progress) {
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
    const auto current = [&](const MonthFigures& month) {
      return in_progress && in_progress->month.year == month.year &&
             in_progress->month.month == month.month;
    };
    if (in_progress && in_progress->month.year == year.year) {
      out += " <small class=\"partial\">en cours</small>";
    } else {
      // Of the twelve months' time, as the months' marks.
      out += coverage_mark(year.observations, covered / 12, complete == 12);
    }
    out += "</th>" + figure_cells(year) + "</tr>";
    for (; first < end; ++first) {
      const MonthFigures& month = months[first];
      out += "<tr><th>" + month_link(month.year, month.month,
                                     month_and_year(month.year, month.month));
      out += current(month) ? in_progress_mark(*in_progress)
                            : coverage_mark(month.observations, month.coverage,
                                            month.complete);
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
                               const FrontFacts& front,
                               const Station& station) {
  std::sort(months.begin(), months.end(),
            [](const MonthFigures& a, const MonthFigures& b) {
              return a.year != b.year ? a.year < b.year : a.month < b.month;
            });
  const bool now = front.latest != nullptr && front.latest->observations > 0;
  const char* title = now ? "Le temps maintenant" : "Relevés par mois";
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n";
  // Left open in a browser, the page follows the report's runs.
  if (now) {
    out += "<meta http-equiv=\"refresh\" content=\"" +
           std::to_string(kRefreshSeconds) + "\">\n";
  }
  out += std::string("<title>") + title + "</title>\n<style>\n";
  out += page_style();
  out += std::string("</style>\n</head>\n<body>\n<header><h1>") + title +
         "</h1>" + station_heading(station) + "<p class=\"sub\">";
  if (now) {
    out += escaped(freshness_text(front)) + " ; elle se recharge toutes les " +
           std::to_string(kRefreshSeconds / 60) + kNoBreakSpace + "minutes.";
  } else {
    out += count_text(months.size()) + " mois";
    if (!unread.empty()) {
      out += ", " +
             plural(unread.size(), "fichier illisible", "fichiers illisibles");
    }
  }
  out += "</p></header>\n" + unread_notices(unread);
  if (now) {
    out += front_sections(front);
    out += "<h2 id=\"mois\">Relevés par mois</h2><p class=\"sub\">" +
           count_text(months.size()) + " mois";
    if (!unread.empty()) {
      out += ", " +
             plural(unread.size(), "fichier illisible", "fichiers illisibles");
    }
    out += "</p>\n";
  }
  out += across_months_links(months);
  std::optional<InProgress> in_progress;
  if (now && front.in_progress &&
      *front.in_progress ==
          YearMonth{front.latest->year, front.latest->month}) {
    in_progress = InProgress{*front.in_progress, front.latest->last};
  }
  out += months_table(months, in_progress);
  if (months.size() >= 2) {
    const std::vector<MonthFigures> shown(
        months.end() - static_cast<std::ptrdiff_t>(
                           std::min(months.size(), kChartedMonths)),
        months.end());
    // On paper, each across the page's width, whole.
    out += "<section class=\"charts across\"><h2>Mois par mois</h2>";
    if (shown.size() < months.size()) {
      out += "<p class=\"sub\">Les " + std::to_string(kChartedMonths) +
             " derniers mois ; tous sont dans le tableau ci-dessus.</p>";
    }
    for (const MonthChartRow& chart : kMonthCharts) {
      out += std::string("<figure><figcaption class=\"title\">") +
             chart.caption + "</figcaption>" + svg_month_chart(shown, chart) +
             "</figure>";
    }
    out += "</section>\n";
  }
  return out += foot_across_months(std::string(version));
}

}  // namespace ventrelle::report
