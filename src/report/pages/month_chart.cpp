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

}  // namespace

std::string svg_month_chart(const std::vector<MonthFigures>& months,
                            const MonthChartRow& row) {
  constexpr int kMonthHeight = 240;
  constexpr int kMonthTop = 20;
  constexpr int kMonthBottom = 200;
  constexpr int kMonthSlot = 52;
  const QuantityRow& quantity = row_of(row_of(row.high).quantity);
  const bool range = row.low != row.high;
  const std::string unit = quantity.unit;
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
  auto y_of = [&](double v) {
    return kMonthBottom - (v - lo) * (kMonthBottom - kMonthTop) / (hi - lo);
  };
  // Each month gets room for its labels, and the box never shows the text
  // below 11 pixels: a long run of months scrolls.
  const int box_width =
      std::max(360, kLeft + 16 + kMonthSlot * static_cast<int>(months.size()));
  const int right = box_width - 16;
  const double slot =
      static_cast<double>(right - kLeft) / static_cast<double>(months.size());
  auto middle_of = [&](std::size_t i) {
    return coordinate(kLeft + slot * (static_cast<double>(i) + 0.5));
  };
  auto number = [&](double v) { return french(v, quantity.decimals); };

  std::string out = "<div class=\"scroll\">";
  open_svg(out, row.id, row.title, row.description, box_width, kMonthHeight,
           "chart",
           "min-width:" + integer(box_width * 11 / 13) +
               "px;max-width:" + integer(box_width * 8 / 5) + "px");
  out += "<text class=\"unit\" x=\"" + std::to_string(right) +
         "\" y=\"14\" text-anchor=\"end\">" + escaped(unit) + "</text>";
  out += "<g class=\"grid\"><line x1=\"" + std::to_string(kLeft) + "\" x2=\"" +
         std::to_string(right) + "\" y1=\"" + coordinate(y_of(range ? lo : 0)) +
         "\" y2=\"" + coordinate(y_of(range ? lo : 0)) + "\"/>";
  for (std::size_t i = 0; i < months.size(); ++i) {
    const MonthFigures& m = months[i];
    out += "<text x=\"" + middle_of(i) + "\" y=\"" +
           std::to_string(kMonthBottom + 18) + "\" text-anchor=\"middle\">" +
           month_abbreviation(m.month) + "</text>";
    if (i == 0 || m.year != months[i - 1].year) {
      out += "<text x=\"" + middle_of(i) + "\" y=\"" +
             std::to_string(kMonthBottom + 34) + "\" text-anchor=\"middle\">" +
             integer_text(m.year) + "</text>";
    }
  }
  out += "</g>";
  const std::string colour = colour_class(quantity.colour);
  for (std::size_t i = 0; i < months.size(); ++i) {
    const MonthFigures& m = months[i];
    if (!m[row.high]) continue;
    const double top_value = *m[row.high];
    const double bottom_value = range ? m[row.low].value_or(top_value) : 0.0;
    const double top = y_of(top_value);
    const double bottom = y_of(bottom_value);
    const double width = std::min(slot * 0.5, 40.0);
    std::string tip = month_and_year(m.year, m.month) + " : ";
    tip += range ? number(bottom_value) + " à " + number(top_value)
                 : number(top_value);
    tip += kNoBreakSpace + unit;
    out +=
        "<rect class=\"bar " + colour + "\" x=\"" +
        coordinate(kLeft + slot * (static_cast<double>(i) + 0.5) - width / 2) +
        "\" y=\"" + coordinate(top) + "\" width=\"" + coordinate(width) +
        "\" height=\"" + coordinate(std::max(bottom - top, 1.0)) +
        "\"><title>" + escaped(tip) + "</title></rect>";
    out += "<text x=\"" + middle_of(i) + "\" y=\"" + coordinate(top - 4) +
           "\" text-anchor=\"middle\">" + number(top_value) + "</text>";
    if (range) {
      out += "<text x=\"" + middle_of(i) + "\" y=\"" + coordinate(bottom + 14) +
             "\" text-anchor=\"middle\">" + number(bottom_value) + "</text>";
    }
  }
  out += "</svg></div>";
  return out;
}

}  // namespace ventrelle::report
