/*
 * Builds two HTML tables as strings: the figures of each day in a range, and the cells of the
 * summary's last_line. daily_table first picks its columns, pairing a row of kQuantities with the
 * Series that holds its readings, then walks that same list for the headings and again for the
 * cells of each day, which keeps the two aligned. latest_table works instead from the layout's
 * columns and the raw text of the line. The column groups only point into the summary and
 * kQuantities; neither is changed.
 */
#include "report/day_tables.h"

#include <algorithm>

#include "format/cell_text.h"
#include "recordfile/line_format.h"
#include "report/quantities.h"
#include "report/text.h"

namespace ventrelle::report {

namespace {

// The columns of one quantity and the series they show.
struct ColumnGroup {
  const QuantityRow* row;
  const Series* series;
};

const char* statistic_heading(Statistic statistic) {
  switch (statistic) {
    case Statistic::kMin:
      return "min";
    case Statistic::kMax:
      return "max";
    case Statistic::kMean:
      return "moy.";
    case Statistic::kLast:
      return "jour";
    case Statistic::kDirection:
      return "dir.";
    default:
      return "";
  }
}

// A day without a reading shows kDash for each statistic, so its mean is never taken over a count
// of zero.
std::string day_cell(const Aggregate& day, Statistic statistic, int decimals) {
  std::string text = kDash;
  if (day.count > 0) {
    switch (statistic) {
      case Statistic::kMin:
        text = french(day.min.value, decimals);
        break;
      case Statistic::kMax:
        text = french(day.max.value, decimals);
        break;
      case Statistic::kMean:
        text = french(day.mean(), decimals);
        break;
      case Statistic::kLast:
        text = french(day.last.value, decimals);
        break;
      case Statistic::kDirection:
        // The direction is the one kept with the day's highest value; a negative one names no
        // sector and leaves the dash.
        if (day.max.direction >= 0) {
          text = sector_name(static_cast<std::size_t>(day.max.direction));
        }
        break;
      default:
        break;
    }
  }
  return "<td>" + text + "</td>";
}

}  // namespace

// The daily table of an outdoor suite: its own quantities and, of the other
// record types, those of their first block.
std::string daily_table(const MonthSummary& summary, const BlockSeries& suite,
                        DayRange days) {
  std::vector<ColumnGroup> columns;
  for (const QuantityRow& row : kQuantities) {
    if (row.day.title == nullptr) continue;
    const BlockSeries* block =
        row.record_type == suite.record_type
            ? &suite
            : summary.first_with(row.record_type, row.quantity);
    // A quantity without a block, or whose block has no series of it, gets no column at all rather
    // than a column of dashes.
    if (block == nullptr) continue;
    if (const Series* series = summary.readings(*block, row.quantity)) {
      columns.push_back({&row, series});
    }
  }
  // Quantities of equal rank stay in the order of kQuantities.
  std::stable_sort(columns.begin(), columns.end(),
                   [](const ColumnGroup& a, const ColumnGroup& b) {
                     return a.row->day.rank < b.row->day.rank;
                   });
  std::string out =
      "<table class=\"days\"><thead><tr><th rowspan=\"2\">Jour</th>";
  // The second heading row grows while the first is written: a title with min, max and mean spans
  // three columns and adds three headings here.
  std::string second;
  for (const ColumnGroup& column : columns) {
    const DayColumns& day = column.row->day;
    std::size_t count = 0;
    for (const Statistic statistic : day.statistics) {
      if (statistic == Statistic::kNone) continue;
      ++count;
      second += std::string("<th>") + statistic_heading(statistic) + "</th>";
    }
    std::string title = day.title;
    if (*column.row->unit != '\0') {
      title += std::string(" (") + column.row->unit + ")";
    }
    out += "<th colspan=\"" + std::to_string(count) + "\">" + title + "</th>";
  }
  out += "</tr><tr>" + second + "</tr></thead><tbody>";
  // The last day is included: first 0 and last 6 give seven rows. Both must be valid indexes into
  // the midnights and into the days of each series shown.
  for (std::size_t d = days.first; d <= days.last; ++d) {
    out += "<tr><th>" + day_text(summary.midnights[d]) + "</th>";
    for (const ColumnGroup& column : columns) {
      for (const Statistic statistic : column.row->day.statistics) {
        if (statistic == Statistic::kNone) continue;
        out +=
            day_cell(column.series->days[d], statistic, column.row->decimals);
      }
    }
    out += "</tr>";
  }
  out += "</tbody></table>";
  return out;
}

std::string latest_table(const MonthSummary& summary) {
  std::vector<std::string_view> cells;
  split_cells(summary.last_line, cells);
  const Layout& layout = summary.layout;
  std::string out =
      "<table class=\"latest\"><thead><tr><th>Bloc</th>"
      "<th>Colonne</th><th>Valeur</th><th>Unité</th>"
      "</tr></thead><tbody>";
  // Cells and columns are paired by position; a line with fewer cells than the layout has columns
  // ends the table early.
  for (std::size_t c = 0; c < layout.columns.size() && c < cells.size(); ++c) {
    const FileColumn& column = layout.columns[c];
    // kNoBlock is no index, so it is tested before the blocks are looked up.
    const std::string block = column.block == FileColumn::kNoBlock
                                  ? std::string()
                                  : layout.blocks[column.block].label;
    out += "<tr><td>" + escaped(block) + "</td><td>" + escaped(column.title) +
           "</td><td>" +
           (is_missing(cells[c]) ? std::string(kDash)
                                 : escaped(trimmed(cells[c]))) +
           "</td><td>" + escaped(column.unit) + "</td></tr>";
  }
  out += "</tbody></table>";
  return out;
}

}  // namespace ventrelle::report
