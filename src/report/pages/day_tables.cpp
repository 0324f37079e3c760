#include "report/pages/day_tables.h"

#include <algorithm>

#include "format/cell_text.h"
#include "recordfile/line_format.h"
#include "report/climate/climate.h"
#include "report/month/quantities.h"
#include "report/pages/cards.h"
#include "report/pages/climate_text.h"
#include "report/pages/front_page.h"
#include "report/read/column_labels.h"
#include "report/text/text.h"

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
      return "moy. des relevés";
    case Statistic::kLast:
      return "jour";
    case Statistic::kDirection:
      return "dir.";
    default:
      return "";
  }
}

std::string day_cell(const Series& series, std::size_t d, Statistic statistic,
                     int decimals) {
  const Aggregate& day = series.days[d];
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
        if (const auto& amount = series.amount(d)) {
          text = french(*amount, decimals);
        }
        break;
      case Statistic::kDirection:
        if (day.max.direction >= 0) {
          text = sector_name(static_cast<std::size_t>(day.max.direction));
        }
        break;
      default:
        break;
    }
  }
  return text;
}

// The month's rows below the days.
enum class MonthRow { kMean, kExtreme, kTotal, kRainDays };

std::string month_cell(const MonthSummary& summary, const ColumnGroup& column,
                       Statistic statistic, MonthRow row, DayRange days) {
  const Series& series = *column.series;
  const int decimals = column.row->decimals;
  if (series.month.count == 0) return kDash;
  switch (row) {
    case MonthRow::kMean: {
      if (statistic == Statistic::kMean) {
        return french(series.month.mean(), decimals);
      }
      if (statistic != Statistic::kMin && statistic != Statistic::kMax) break;
      // Over the days that count for the quantity, as the climate's means,
      // exactly in tenths.
      std::int64_t sum = 0;
      std::int64_t count = 0;
      for (std::size_t d = days.first; d <= days.last; ++d) {
        const Aggregate& day = series.days[d];
        if (day.count == 0 || !summary.day_counts(series, d)) continue;
        sum += tenths_of(statistic == Statistic::kMin ? day.min.value
                                                      : day.max.value)
                   .numerator;
        ++count;
      }
      if (count == 0) return kDash;
      const Tenths mean{sum, count};
      return decimals == 1 ? french(mean) : french(value_of(mean), decimals);
    }
    case MonthRow::kExtreme:
      if (statistic == Statistic::kMin) {
        return french(series.month.min.value, decimals);
      }
      if (statistic == Statistic::kMax) {
        return french(series.month.max.value, decimals);
      }
      if (statistic == Statistic::kDirection &&
          series.month.max.direction >= 0) {
        return sector_name(
            static_cast<std::size_t>(series.month.max.direction));
      }
      break;
    case MonthRow::kTotal:
      if (statistic == Statistic::kLast) {
        return french(rain_total(series), decimals);
      }
      break;
    case MonthRow::kRainDays:
      // By the climate's rule: every day whose counter gave enough.
      if (statistic == Statistic::kLast) {
        std::uint64_t count = 0;
        for (std::size_t d = days.first; d <= days.last; ++d) {
          const std::optional<double>& amount = series.amount(d);
          count += amount && rain_day(*amount);
        }
        return count_text(count);
      }
      break;
  }
  return {};
}

// A column of the daily table: one figure of a quantity's days.
struct TableColumn {
  ColumnGroup group;
  Statistic statistic;
};

// The columns of the daily table of `suite`, as the quantities' rows give
// them: its own quantities and, of the other record types, those of their
// first block; each row's figures together, the groups by rank.
std::vector<TableColumn> table_columns(const MonthSummary& summary,
                                       const BlockSeries& suite) {
  std::vector<ColumnGroup> groups;
  for (const QuantityRow& row : kQuantities) {
    if (row.day.title == nullptr) continue;
    const BlockSeries* block =
        row.record_type == suite.record_type
            ? &suite
            : summary.first_with(row.record_type, row.quantity);
    if (block == nullptr) continue;
    if (const Series* series = summary.readings(*block, row.quantity)) {
      groups.push_back({&row, series});
    }
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const ColumnGroup& a, const ColumnGroup& b) {
                     return a.row->day.rank < b.row->day.rank;
                   });
  std::vector<TableColumn> columns;
  for (const ColumnGroup& group : groups) {
    for (const Statistic statistic : group.row->day.statistics) {
      if (statistic != Statistic::kNone) columns.push_back({group, statistic});
    }
  }
  return columns;
}

// The two heading rows: each quantity's title and unit over the names of its
// figures.
std::string table_head(const std::vector<TableColumn>& columns) {
  std::string out = "<thead><tr><th rowspan=\"2\">Jour</th>";
  std::string second;
  for (std::size_t c = 0; c < columns.size();) {
    const QuantityRow& row = *columns[c].group.row;
    std::size_t count = 0;
    for (; c < columns.size() && columns[c].group.row == &row; ++c, ++count) {
      second += std::string("<th>") + statistic_heading(columns[c].statistic) +
                "</th>";
    }
    std::string title = row.day.title;
    if (*row.unit != '\0') title += std::string(" (") + row.unit + ")";
    out += "<th colspan=\"" + std::to_string(count) + "\">" + title + "</th>";
  }
  return out + "</tr><tr>" + second + "</tr></thead>";
}

// A day's figure in its column; the day of the month's extreme stands out.
std::string day_figure(const MonthSummary& summary, const TableColumn& column,
                       std::size_t d) {
  const Series& series = *column.group.series;
  const Statistic statistic = column.statistic;
  const Aggregate& day = series.days[d];
  const bool corrected =
      day.count > 0 && ((statistic == Statistic::kMin &&
                         summary.replaced(series, day.min.instant)) ||
                        (statistic == Statistic::kMax &&
                         summary.replaced(series, day.max.instant)) ||
                        (statistic == Statistic::kLast && series.counter &&
                         summary.rain_given(d)));
  const std::string text =
      day_cell(series, d, statistic, column.group.row->decimals) +
      (corrected ? kCorrectedMark : "");
  const bool lowest = statistic == Statistic::kMin && series.month.count > 0 &&
                      summary.day_of(series.month.min.instant) == d;
  const bool highest = statistic == Statistic::kMax && series.month.count > 0 &&
                       summary.day_of(series.month.max.instant) == d;
  return lowest ? "<td class=\"extreme\" title=\"minimum du mois\"><b>" + text +
                      "</b></td>"
         : highest ? "<td class=\"extreme\" title=\"maximum du mois\"><b>" +
                         text + "</b></td>"
                   : "<td>" + text + "</td>";
}

// The series a day of the table is partial by: the suite's temperature,
// read or not, or for a suite without one its first quantity in the table.
const Series* partial_by(const MonthSummary& summary, const BlockSeries& suite,
                         const std::vector<TableColumn>& columns) {
  if (const auto& temperature = suite.of(Quantity::kTemperature)) {
    return &summary.series[*temperature];
  }
  for (const TableColumn& column : columns) {
    if (column.group.row->record_type == suite.record_type) {
      return column.group.series;
    }
  }
  return nullptr;
}

// A row per day: its date, marked when partial, and its figures.
std::string day_rows(const MonthSummary& summary, const BlockSeries& suite,
                     const std::vector<TableColumn>& columns, DayRange days) {
  const std::size_t cells = columns.size();
  const Series* lead = partial_by(summary, suite, columns);
  std::string out;
  for (std::size_t d = days.first; d <= days.last; ++d) {
    out += "<tr><th>" + day_text(summary.midnights[d]);
    if (summary.day_observations[d] == 0) {
      out += "</th><td class=\"none\" colspan=\"" + std::to_string(cells) +
             "\">aucun relevé</td></tr>";
      continue;
    }
    // Marked with the share of its hours that have a reading of it.
    if (lead != nullptr && !summary.day_counts(*lead, d)) {
      // None of its hours is no share of observations there are.
      out += " <small class=\"partial\">partiel, " +
             (lead->hours[d] == 0
                  ? std::string("0") + kNoBreakSpace + "%"
                  : share_text(static_cast<double>(lead->hours[d]) /
                               summary.day_hours(d))) +
             "</small>";
    }
    out += "</th>";
    for (const TableColumn& column : columns) {
      out += day_figure(summary, column, d);
    }
    out += "</tr>";
  }
  return out;
}

// The month's rows below the days; its total and rain days where a column
// shows a day counter's amounts.
std::string month_rows(const MonthSummary& summary,
                       const std::vector<TableColumn>& columns, DayRange days) {
  const bool has_total = std::any_of(
      columns.begin(), columns.end(),
      [](const TableColumn& c) { return c.statistic == Statistic::kLast; });
  std::string out;
  struct Footer {
    MonthRow row;
    std::string heading;
  };
  const CountRule& rain_days = rule_of(&ClimateCounts::rain_days);
  const Footer kFooters[] = {
      {MonthRow::kMean, "Moyenne du mois"},
      {MonthRow::kExtreme, "Extrêmes du mois"},
      {MonthRow::kTotal, "Total du mois"},
      {MonthRow::kRainDays,
       std::string("Jours de pluie (") + count_definition(rain_days) + ")"},
  };
  for (const Footer& footer : kFooters) {
    if (!has_total &&
        (footer.row == MonthRow::kTotal || footer.row == MonthRow::kRainDays)) {
      continue;
    }
    out += std::string("<tr><th>") + footer.heading + "</th>";
    for (const TableColumn& column : columns) {
      out += "<td>" +
             month_cell(summary, column.group, column.statistic, footer.row,
                        days) +
             "</td>";
    }
    out += "</tr>";
  }
  return out;
}

}  // namespace

std::string daily_table(const MonthSummary& summary, const BlockSeries& suite,
                        DayRange days) {
  const std::vector<TableColumn> columns = table_columns(summary, suite);
  return "<table class=\"days\">" + table_head(columns) + "<tbody>" +
         day_rows(summary, suite, columns, days) + "</tbody><tfoot>" +
         month_rows(summary, columns, days) + "</tfoot></table>";
}

namespace {

std::string unknown_cell(std::string_view cell) {
  constexpr std::size_t kLongest = 64;
  const std::string_view text = trimmed(cell);
  const std::size_t kept = utf8_cut(text, kLongest);
  return std::string(text.substr(0, kept)) + (kept < text.size() ? "…" : "");
}

}  // namespace

std::string latest_table(const MonthSummary& summary) {
  std::vector<std::string_view> cells;
  split_cells(summary.last_line, cells);
  const Layout& layout = summary.layout;
  std::string out =
      "<table class=\"latest\"><thead><tr><th>Capteur</th>"
      "<th>Mesure</th><th>Valeur</th><th>Unité</th>"
      "</tr></thead><tbody>";
  for (std::size_t c = 0; c < layout.columns.size() && c < cells.size(); ++c) {
    const FileColumn& column = layout.columns[c];
    std::string block;
    const ColumnLabel* label = nullptr;
    if (column.block != FileColumn::kNoBlock) {
      const Block& b = layout.blocks[column.block];
      block = b.label;
      if (column.key && b.type != nullptr) {
        label = find_column_label(b.type->type, b.type->keys[*column.key]);
      }
    }
    // A column the catalogue does not know keeps the file's own titles, and
    // its cell as written, cut as the recorder cuts a string reading.
    std::string value = label != nullptr       ? shown_value(*label, cells[c])
                        : is_missing(cells[c]) ? std::string(kDash)
                                               : unknown_cell(cells[c]);
    if (label != nullptr && std::string_view(label->key) == "bar_trend") {
      if (const auto change = number_of(cells[c])) {
        value += std::string(" (") + tendency_words(*change) + ")";
      }
    }
    // As written, but said to be left out as every other page leaves it.
    for (const Series& series : summary.series) {
      double reading;
      if (series.column == c && read_number(cells[c], reading) &&
          !series.range.holds(reading)) {
        value += " (hors des limites physiques, écarté)";
      }
    }
    out += "<tr><td>" + escaped(block) + "</td><td>" +
           escaped(label != nullptr ? label->label : column.title) +
           "</td><td>" + escaped(value) + "</td><td>" +
           escaped(label != nullptr ? label->unit : column.unit) + "</td></tr>";
  }
  out += "</tbody></table>";
  return out;
}

}  // namespace ventrelle::report
