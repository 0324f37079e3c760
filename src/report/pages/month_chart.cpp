// The index's charts: one bar, or one range, per month of a figure, in a
// box that scrolls sideways.
#include <algorithm>

#include "format/cell_text.h"
#include "report/pages/chart_svg.h"
#include "report/pages/charts.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// The index's charts' left margin.
constexpr int kLeft = 56;

constexpr int kMonthHeight = 240;
constexpr int kMonthTop = 20;
constexpr int kMonthBottom = 200;
// Two years of months fit a 1366-pixel screen's page without scrolling.
constexpr int kMonthSlot = 44;

// Where a month chart draws: its vertical range and its months' slots.
struct MonthPlot {
  const QuantityRow& quantity;
  bool range;  // from the low figure to the high, not from 0
  double lo = 0;
  double hi = 0;
  int box_width = 0;
  int right = 0;
  double slot = 0;

  double y_of(double v) const {
    return kMonthBottom - (v - lo) * (kMonthBottom - kMonthTop) / (hi - lo);
  }
  std::string middle_of(std::size_t i) const {
    return coordinate(kLeft + slot * (static_cast<double>(i) + 0.5));
  }
  std::string number(double v) const { return french(v, quantity.decimals); }
};

MonthPlot month_plot(const std::vector<MonthFigures>& months,
                     const MonthChartRow& row) {
  MonthPlot plot{row_of(row_of(row.high).quantity), row.low != row.high};
  const bool range = plot.range;
  double lo = 0;
  double hi = 0;
  bool any = false;
  for (const MonthFigures& m : months) {
    for (const MonthFigure figure : {row.low, row.high}) {
      if (!m[figure]) continue;
      const double v = *m[figure];
      if (!any || v < lo) lo = v;
      if (!any || v > hi) hi = v;
      any = true;
    }
  }
  if (!range) lo = std::min(lo, 0.0);
  if (hi - lo < 1) hi = lo + 1;
  const double pad = (hi - lo) * 0.08;
  if (range) lo -= pad;
  hi += pad;
  plot.lo = lo;
  plot.hi = hi;
  // Each month gets room for its labels, and the box never shows the text
  // below 11 pixels: a long run of months scrolls.
  plot.box_width =
      std::max(360, kLeft + 16 + kMonthSlot * static_cast<int>(months.size()));
  plot.right = plot.box_width - 16;
  plot.slot = static_cast<double>(plot.right - kLeft) /
              static_cast<double>(months.size());
  return plot;
}

// The base line, and each month's name under it with its year at the first
// month of each.
void draw_month_axis(std::string& out, const std::vector<MonthFigures>& months,
                     const MonthPlot& plot) {
  const bool range = plot.range;
  const double lo = plot.lo;
  out += "<g class=\"grid\"><line x1=\"" + std::to_string(kLeft) + "\" x2=\"" +
         std::to_string(plot.right) + "\" y1=\"" +
         coordinate(plot.y_of(range ? lo : 0)) + "\" y2=\"" +
         coordinate(plot.y_of(range ? lo : 0)) + "\"/>";
  for (std::size_t i = 0; i < months.size(); ++i) {
    const MonthFigures& m = months[i];
    out += "<text x=\"" + plot.middle_of(i) + "\" y=\"" +
           std::to_string(kMonthBottom + 18) + "\" text-anchor=\"middle\">" +
           month_abbreviation(m.month) + "</text>";
    if (i == 0 || m.year != months[i - 1].year) {
      out += "<text x=\"" + plot.middle_of(i) + "\" y=\"" +
             std::to_string(kMonthBottom + 34) + "\" text-anchor=\"middle\">" +
             integer_text(m.year) + "</text>";
    }
  }
  out += "</g>";
}

// Each month's bar, its tip and its values.
void draw_month_bars(std::string& out, const std::vector<MonthFigures>& months,
                     const MonthChartRow& row, const MonthPlot& plot) {
  const bool range = plot.range;
  const double slot = plot.slot;
  const std::string unit = plot.quantity.unit;
  const std::string colour = colour_class(plot.quantity.colour);
  for (std::size_t i = 0; i < months.size(); ++i) {
    const MonthFigures& m = months[i];
    if (!m[row.high]) continue;
    const double top_value = *m[row.high];
    const double bottom_value = range ? m[row.low].value_or(top_value) : 0.0;
    const double top = plot.y_of(top_value);
    const double bottom = plot.y_of(bottom_value);
    const double width = std::min(slot * 0.5, 40.0);
    std::string tip = month_and_year(m.year, m.month) + " : ";
    tip += range ? plot.number(bottom_value) + " à " + plot.number(top_value)
                 : plot.number(top_value);
    tip += kNoBreakSpace + unit;
    out +=
        "<rect class=\"bar " + colour + "\" x=\"" +
        coordinate(kLeft + slot * (static_cast<double>(i) + 0.5) - width / 2) +
        "\" y=\"" + coordinate(top) + "\" width=\"" + coordinate(width) +
        "\" height=\"" + coordinate(std::max(bottom - top, 1.0)) +
        "\"><title>" + escaped(tip) + "</title></rect>";
    out += "<text x=\"" + plot.middle_of(i) + "\" y=\"" + coordinate(top - 4) +
           "\" text-anchor=\"middle\">" + plot.number(top_value) + "</text>";
    if (range) {
      out += "<text x=\"" + plot.middle_of(i) + "\" y=\"" +
             coordinate(bottom + 14) + "\" text-anchor=\"middle\">" +
             plot.number(bottom_value) + "</text>";
    }
  }
}

}  // namespace

std::string svg_month_chart(const std::vector<MonthFigures>& months,
                            const MonthChartRow& row) {
  const MonthPlot plot = month_plot(months, row);
  std::string out = "<div class=\"scroll\">";
  open_svg(out, row.id, row.title, row.description, plot.box_width,
           kMonthHeight, "chart",
           "min-width:" + integer(plot.box_width * 11 / 13) +
               "px;max-width:" + integer(plot.box_width * 8 / 5) + "px");
  out += "<text class=\"unit\" x=\"" + std::to_string(plot.right) +
         "\" y=\"14\" text-anchor=\"end\">" + escaped(plot.quantity.unit) +
         "</text>";
  draw_month_axis(out, months, plot);
  draw_month_bars(out, months, row, plot);
  out += "</svg></div>";
  return out;
}

}  // namespace ventrelle::report
