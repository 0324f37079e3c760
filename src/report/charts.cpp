/*
 * Draws the charts as SVG text appended to one string. A time chart first fixes its vertical axis
 * with ticks_of and ticks_for, then turns instants and values into coordinates through a Plot and
 * paints in document order: legend, grid, bars, lines, and the pointer's strips on top. The month
 * chart and the wind rose work out their own scales, the rose taking its rings from ticks_for.
 * Coordinates are in viewBox units with y growing downward, so larger values give smaller y.
 */
#include "report/charts.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "format/cell_text.h"
#include "report/text.h"

namespace ventrelle::report {

namespace {

// Every chart but the rose is as wide, its plot between the same margins.
constexpr int kWidth = 800;
constexpr int kLeft = 56;
constexpr int kRight = 784;
constexpr int kHeight = 290;
constexpr int kTop = 34;
constexpr int kBottom = 250;
constexpr std::int64_t kPlotWidth = kRight - kLeft;
constexpr double kPlotHeight = kBottom - kTop;

// Sine by its series, evaluated by the compiler: the rose's corners are the
// same bytes whatever the platform's mathematics library.
constexpr double series_sine(double x) {
  // Each term comes from the one before: x, then -x^3/6, then x^5/120. Thirty terms are plenty for
  // arguments within half a turn, which petal_edges keeps to.
  double term = x;
  double sum = x;
  for (int n = 1; n < 30; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr double kPi = 3.14159265358979323846;
// Petals are 18 degrees wide in sectors of 22.5, which leaves 4.5 degrees between neighbours.
constexpr double kHalfPetal = 9;  // degrees either side of a sector's middle

// The direction of an edge, clockwise from north: sin is its offset to the right and cos its
// offset upward, for a radius of 1.
struct Corner {
  double sin;
  double cos;
};

// The corners of each petal: its two edges, counterclockwise edge first.
constexpr std::array<std::array<Corner, 2>, kSectors> petal_edges() {
  std::array<std::array<Corner, 2>, kSectors> edges{};
  for (std::size_t k = 0; k < kSectors; ++k) {
    for (int side = 0; side < 2; ++side) {
      double degrees = static_cast<double>(k) * 22.5 +
                       (side == 0 ? -kHalfPetal : kHalfPetal);
      // Both arguments are brought within half a turn, where the series holds its precision. For
      // sector 12 the first edge is at 261 degrees, taken as -99; its cosine is the sine of 90 +
      // 99 = 189, taken as -171.
      if (degrees > 180) degrees -= 360;
      const double radians = degrees * kPi / 180;
      const double cosine_argument = (90 - degrees) * kPi / 180;
      edges[k][side] = {
          series_sine(radians),
          series_sine(cosine_argument > kPi ? cosine_argument - 2 * kPi
                                            : cosine_argument)};
    }
  }
  return edges;
}

constexpr auto kPetalEdges = petal_edges();
static_assert(std::size(kRoseColours) == kRoseClasses);

std::string coordinate(double value) { return fixed(value, 1); }

// Percent of `total`.
double share(std::uint64_t count, double total) {
  return static_cast<double>(count) * 100.0 / total;
}

}  // namespace

// The raw step is a fifth of the span, rounded up to the next of 1, 2, 5 or 10 times its power of
// ten; both ends then move outward to multiples of the step. For 3.2 to 17.9 the raw step is 2.94,
// the step 5, and the axis runs from 0 to 20.
Ticks ticks_for(double low, double high, bool from_zero) {
  if (from_zero) {
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
  }
  // Equal ends would give a step of 0 and a division by 0. With no value at all, an axis that need
  // not hold 0 becomes -1 to 1 by 0.5, and one that must hold it 0 to 1 by 0.2.
  if (high - low < 1e-9) {
    high += 1;
    if (!from_zero || low < 0) low -= 1;
  }
  const double raw = (high - low) / 5;
  double magnitude = 1;
  while (magnitude * 10 <= raw) magnitude *= 10;
  while (magnitude > raw) magnitude /= 10;
  // magnitude is now at most raw and more than a tenth of it, so the factor 10 ends the loop at
  // the latest: a raw step of 7 takes 10.
  double step = magnitude;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = magnitude * factor;
    if (step >= raw) break;
  }
  const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step,
          decimals};
}

namespace {

// What falls on one unit of the plot's width. With count 0 the other fields mean nothing; first
// and last are the middles of the earliest and latest buckets merged here, which draw_line uses to
// find gaps.
struct Pixel {
  float min = 0;
  float max = 0;
  double sum = 0;
  std::uint32_t count = 0;
  std::int64_t first = 0;
  std::int64_t last = 0;
};

// Maps instants and values to coordinates. It holds the axis by reference, so the axis must
// outlive it, and needs axis.to after axis.from; ticks_for already makes ticks.high greater than
// ticks.low.
struct Plot {
  const TimeAxis& axis;
  Ticks ticks;

  double x_of(std::int64_t instant) const {
    return kLeft + static_cast<double>(instant - axis.from) * kPlotWidth /
                       static_cast<double>(axis.to - axis.from);
  }
  double y_of(double value) const {
    return kBottom -
           (value - ticks.low) * kPlotHeight / (ticks.high - ticks.low);
  }
};

// Merges the ten-minute buckets into 728 columns, keeping sums and counts so that the mean drawn
// weighs every reading alike and does not average averages.
std::vector<Pixel> pixels_of(const std::vector<Envelope>& buckets,
                             const TimeAxis& axis) {
  std::vector<Pixel> pixels(static_cast<std::size_t>(kPlotWidth));
  for (std::size_t b = 0; b < buckets.size(); ++b) {
    const Envelope& bucket = buckets[b];
    if (bucket.count == 0) continue;
    const std::int64_t middle = axis.origin +
                                static_cast<std::int64_t>(b) * kBucketSeconds +
                                kBucketSeconds / 2;
    // A bucket counts where its middle lies. Keeping it before axis.to also keeps the index below
    // 728, since the product is divided by the whole span.
    if (middle < axis.from || middle >= axis.to) continue;
    Pixel& pixel = pixels[static_cast<std::size_t>(
        (middle - axis.from) * kPlotWidth / (axis.to - axis.from))];
    // The first bucket sets the extremes; starting from the default 0 would pull the minimum of a
    // warm column down to 0.
    if (pixel.count == 0) {
      pixel.min = bucket.min;
      pixel.max = bucket.max;
      pixel.first = middle;
    }
    pixel.min = std::min(pixel.min, bucket.min);
    pixel.max = std::max(pixel.max, bucket.max);
    pixel.sum += bucket.sum;
    pixel.count += bucket.count;
    pixel.last = middle;
  }
  return pixels;
}

// Cuts the columns into segments wherever readings are too far apart, and draws each segment in
// turn. Empty columns in themselves cut nothing: on a short axis, buckets lie further apart than
// one unit.
void draw_line(std::string& out, const ChartLine& line, const Plot& plot) {
  const std::vector<Pixel> pixels = pixels_of(*line.buckets, plot.axis);
  const std::string colour = colour_class(line.colour);
  std::vector<std::size_t> segment;
  auto flush = [&] {
    if (segment.empty()) return;
    if (line.band) {
      bool wide = false;
      for (const std::size_t i : segment) wide |= pixels[i].max > pixels[i].min;
      if (wide) {
        out += "<polygon class=\"band " + colour + "\" points=\"";
        for (const std::size_t i : segment) {
          out += coordinate(kLeft + static_cast<double>(i) + 0.5) + ',' +
                 coordinate(plot.y_of(pixels[i].max)) + ' ';
        }
        // Back along the minimums, right to left, so that the outline closes without crossing
        // itself.
        for (auto i = segment.rbegin(); i != segment.rend(); ++i) {
          out += coordinate(kLeft + static_cast<double>(*i) + 0.5) + ',' +
                 coordinate(plot.y_of(pixels[*i].min)) + ' ';
        }
        out.back() = '"';
        out += "/>";
      }
    }
    // A polyline of one point has no length to draw, so a lone column becomes a dot.
    if (segment.size() == 1) {
      const Pixel& pixel = pixels[segment.front()];
      out += "<circle class=\"dot " + colour + "\" cx=\"" +
             coordinate(kLeft + static_cast<double>(segment.front()) + 0.5) +
             "\" cy=\"" + coordinate(plot.y_of(pixel.sum / pixel.count)) +
             "\" r=\"1.6\"/>";
    } else {
      out += "<polyline class=\"line " + colour + "\" points=\"";
      for (const std::size_t i : segment) {
        out += coordinate(kLeft + static_cast<double>(i) + 0.5) + ',' +
               coordinate(plot.y_of(pixels[i].sum / pixels[i].count)) + ' ';
      }
      out.back() = '"';
      out += "/>";
    }
    segment.clear();
  };
  std::int64_t previous = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i].count == 0) continue;
    // The distance runs from the last bucket of the previous column to the first of this one; a
    // gap within a single column is not seen.
    if (!segment.empty() && pixels[i].first - previous > plot.axis.join_limit) {
      flush();
    }
    segment.push_back(i);
    previous = pixels[i].last;
  }
  flush();
}

// The vertical axis: every value drawn, lines (their bands) and bars, within
// the axis's days.
Ticks ticks_of(const TimeChart& chart, const TimeAxis& axis) {
  double low = 0;
  double high = 0;
  bool any = false;
  auto include = [&](double value) {
    // The first value replaces both ends, so values between 980 and 1030 do not stretch the axis
    // to 0 unless from_zero asks for it.
    if (!any || value < low) low = value;
    if (!any || value > high) high = value;
    any = true;
  };
  for (const ChartLine& line : chart.lines) {
    for (std::size_t b = 0; b < line.buckets->size(); ++b) {
      const Envelope& bucket = (*line.buckets)[b];
      const std::int64_t middle =
          axis.origin + static_cast<std::int64_t>(b) * kBucketSeconds +
          kBucketSeconds / 2;
      if (bucket.count == 0 || middle < axis.from || middle >= axis.to) {
        continue;
      }
      include(line.band ? bucket.min
                        : bucket.sum / static_cast<float>(bucket.count));
      include(line.band ? bucket.max
                        : bucket.sum / static_cast<float>(bucket.count));
    }
  }
  for (const DayBar& bar : chart.bars) include(bar.value);
  return ticks_for(low, high, chart.from_zero);
}

// Above the plot: a key per series, and the unit.
void draw_legend(std::string& out, const TimeChart& chart) {
  int x = kLeft;
  auto legend = [&](Colour colour, const std::string& label) {
    out += "<rect class=\"key " + colour_class(colour) + "\" x=\"" +
           std::to_string(x) + "\" y=\"10\" width=\"14\" height=\"10\"/>";
    out += "<text class=\"legend\" x=\"" + std::to_string(x + 19) +
           "\" y=\"19\">" + escaped(label) + "</text>";
    // Room for the key and its gaps plus 7 units per byte of the label: "par jour" takes 34 + 56 =
    // 90, and the next key starts at x 146.
    x += 34 + 7 * static_cast<int>(label.size());
  };
  if (!chart.bars.empty()) legend(chart.bar_colour, "par jour");
  for (const ChartLine& line : chart.lines) legend(line.colour, line.label);
  out += "<text class=\"unit\" x=\"" + std::to_string(kRight) +
         "\" y=\"19\" text-anchor=\"end\">" + escaped(chart.unit) + "</text>";
}

// The horizontal grid and its values; a line at each midnight, the date
// under the day.
void draw_grid(std::string& out, const Plot& plot) {
  out += "<g class=\"grid\">";
  // The quotient is whole up to rounding error; lround keeps 3.9999 from losing the top line.
  const int steps = static_cast<int>(
      std::lround((plot.ticks.high - plot.ticks.low) / plot.ticks.step));
  for (int i = 0; i <= steps; ++i) {
    const double value = plot.ticks.low + i * plot.ticks.step;
    const std::string y = coordinate(plot.y_of(value));
    out += "<line x1=\"" + std::to_string(kLeft) + "\" x2=\"" +
           std::to_string(kRight) + "\" y1=\"" + y + "\" y2=\"" + y + "\"/>";
    out += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" +
           coordinate(plot.y_of(value) + 4) + "\" text-anchor=\"end\">" +
           french(value, plot.ticks.decimals) + "</text>";
  }
  const std::vector<std::int64_t>& midnights = plot.axis.midnights;
  const std::size_t days = midnights.size() - 1;
  // A date needs 44 units of the 728, rounded up: 16 days show every date, 31 days every second
  // one.
  const std::size_t every = std::max<std::size_t>(1, (days * 44 + 727) / 728);
  for (std::size_t d = 0; d <= days; ++d) {
    const std::string mx = coordinate(plot.x_of(midnights[d]));
    out += "<line class=\"day\" x1=\"" + mx + "\" x2=\"" + mx + "\" y1=\"" +
           std::to_string(kTop) + "\" y2=\"" + std::to_string(kBottom + 4) +
           "\"/>";
    // The date stands midway between two midnights, which stays right on a day of 23 or 25 hours.
    if (d < days && d % every == 0) {
      const double middle =
          (plot.x_of(midnights[d]) + plot.x_of(midnights[d + 1])) / 2;
      out += "<text x=\"" + coordinate(middle) + "\" y=\"" +
             std::to_string(kBottom + 20) + "\" text-anchor=\"middle\">" +
             day_text(midnights[d]) + "</text>";
    }
  }
  out += "</g>";
}

}  // namespace

// `id` is written as it is and must be unique in the page, because aria-labelledby finds the title
// and description by the ids made from it. The caller writes the rest of the drawing and the
// closing tag.
void open_svg(std::string& out, const std::string& id, const std::string& title,
              const std::string& description, int width, int height) {
  out += "<svg class=\"chart\" id=\"" + id + "\" viewBox=\"0 0 " +
         std::to_string(width) + ' ' + std::to_string(height) +
         "\" role=\"img\" aria-labelledby=\"" + id + "-t " + id +
         "-d\" xmlns=\"http://www.w3.org/2000/svg\"><title id=\"" + id +
         "-t\">" + escaped(title) + "</title><desc id=\"" + id + "-d\">" +
         escaped(description) + "</desc>";
}

std::string svg_time_chart(const TimeChart& chart, const TimeAxis& axis) {
  const Plot plot{axis, ticks_of(chart, axis)};
  std::string out;
  out.reserve(32768);
  open_svg(out, chart.id, chart.title, chart.description, kWidth, kHeight);
  draw_legend(out, chart);
  draw_grid(out, plot);
  for (const DayBar& bar : chart.bars) {
    const double left = plot.x_of(bar.from);
    const double right = plot.x_of(bar.to);
    const double inset = (right - left) * 0.15;
    const double top = plot.y_of(std::max(bar.value, 0.0));
    // Bars stand on 0, or on the bottom of the axis where the axis starts above 0.
    const double base = plot.y_of(std::max(plot.ticks.low, 0.0));
    out += "<rect class=\"bar " + colour_class(chart.bar_colour) + "\" x=\"" +
           coordinate(left + inset) + "\" y=\"" + coordinate(top) +
           "\" width=\"" + coordinate(right - left - 2 * inset) +
           "\" height=\"" + coordinate(std::max(base - top, 0.0)) +
           "\"><title>" + escaped(bar.tip) + "</title></rect>";
  }
  for (const ChartLine& line : chart.lines) draw_line(out, line, plot);

  // What the pointer shows: one invisible strip per day.
  const std::size_t days = axis.midnights.size() - 1;
  for (std::size_t d = 0; d < days && d < chart.day_tips.size(); ++d) {
    const double left = plot.x_of(axis.midnights[d]);
    out += "<rect class=\"tip\" x=\"" + coordinate(left) + "\" y=\"" +
           std::to_string(kTop) + "\" width=\"" +
           coordinate(plot.x_of(axis.midnights[d + 1]) - left) +
           "\" height=\"" + std::to_string(kBottom - kTop) + "\"><title>" +
           escaped(chart.day_tips[d]) + "</title></rect>";
  }
  out += "</svg>";
  return out;
}

// Two drawings in one: when the row names two figures, bars float between the low and the high
// one; when both are the same, bars rise from 0. Every month keeps its slot, so a missing bar
// shows as a space above its label.
std::string svg_month_chart(const std::vector<MonthFigures>& months,
                            const MonthChartRow& row) {
  constexpr int kMonthHeight = 240;
  constexpr int kMonthTop = 20;
  constexpr int kMonthBottom = 200;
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
  // A span of at least 1 keeps y_of from dividing by 0 when there is no figure or all are equal.
  if (hi - lo < 1) hi = lo + 1;
  const double pad = (hi - lo) * 0.08;
  if (range) lo -= pad;
  hi += pad;
  auto y_of = [&](double v) {
    return kMonthBottom - (v - lo) * (kMonthBottom - kMonthTop) / (hi - lo);
  };
  const double slot =
      static_cast<double>(kRight - kLeft) / static_cast<double>(months.size());
  auto middle_of = [&](std::size_t i) {
    return coordinate(kLeft + slot * (static_cast<double>(i) + 0.5));
  };
  auto number = [&](double v) { return french(v, quantity.decimals); };

  std::string out;
  open_svg(out, row.id, row.title, row.description, kWidth, kMonthHeight);
  out += "<text class=\"unit\" x=\"" + std::to_string(kRight) +
         "\" y=\"14\" text-anchor=\"end\">" + escaped(unit) + "</text>";
  out += "<g class=\"grid\"><line x1=\"" + std::to_string(kLeft) + "\" x2=\"" +
         std::to_string(kRight) + "\" y1=\"" +
         coordinate(y_of(range ? lo : 0)) + "\" y2=\"" +
         coordinate(y_of(range ? lo : 0)) + "\"/>";
  for (std::size_t i = 0; i < months.size(); ++i) {
    const MonthFigures& m = months[i];
    out += "<text x=\"" + middle_of(i) + "\" y=\"" +
           std::to_string(kMonthBottom + 18) + "\" text-anchor=\"middle\">" +
           month_abbreviation(m.month) + "</text>";
    if (i == 0 || m.month == 1) {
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
    // A month with a high figure but no low one gets a bar at its high value.
    const double bottom_value = range ? m[row.low].value_or(top_value) : 0.0;
    const double top = y_of(top_value);
    const double bottom = y_of(bottom_value);
    const double width = std::min(slot * 0.5, 40.0);
    std::string tip = month_and_year(m.year, m.month) + " : ";
    tip += range ? number(bottom_value) + " à " + number(top_value)
                 : number(top_value);
    tip += kNoBreakSpace + unit;
    // At least one unit high, so that a month of 0 still shows and can be pointed at.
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
  out += "</svg>";
  return out;
}

// n limits make n + 1 classes, the last one open. `speed_class` must not exceed the number of
// limits.
std::string rose_class_label(std::size_t speed_class) {
  if (speed_class == 0) {
    return "moins de " + fixed(kRoseLimits[0], 0) + " km/h";
  }
  if (speed_class == kRoseLimits.size()) {
    return fixed(kRoseLimits.back(), 0) + " km/h et plus";
  }
  return fixed(kRoseLimits[speed_class - 1], 0) + " à " +
         fixed(kRoseLimits[speed_class], 0) + " km/h";
}

// A petal's length is its sector's share of rose.total, cut into speed classes from the centre
// outward. The rings are chosen from the longest petal: at 23% they go by 5 up to 25, which puts
// 25% at radius 150 and gives 6 units to each percent.
std::string svg_wind_rose(const RoseChart& chart) {
  constexpr int kSize = 400;
  constexpr double kCentre = 200;
  constexpr double kRadius = 150;
  const WindRose& rose = *chart.rose;
  std::string out;
  out.reserve(16384);
  open_svg(out, chart.id, chart.title, chart.description, kSize, kSize);

  std::uint64_t largest = 0;
  for (const auto& sector : rose.counts) {
    std::uint64_t sum = 0;
    for (const std::uint64_t count : sector) sum += count;
    largest = std::max(largest, sum);
  }
  // An empty rose divides by 1 rather than 0 and shows rings up to 1% with no petals.
  const double total =
      static_cast<double>(std::max<std::uint64_t>(rose.total, 1));
  const double largest_share = share(largest, total);
  const Ticks rings = ticks_for(0, std::max(largest_share, 1.0), true);
  const double scale = kRadius / rings.high;

  out += "<g class=\"grid\">";
  const int steps = static_cast<int>(std::lround(rings.high / rings.step));
  for (int i = 1; i <= steps; ++i) {
    const double share = i * rings.step;
    out += "<circle cx=\"200\" cy=\"200\" r=\"" + coordinate(share * scale) +
           "\"/>";
    out += "<text x=\"" + coordinate(kCentre + 3) + "\" y=\"" +
           coordinate(kCentre - share * scale - 2) + "\">" +
           french(share, rings.decimals) + " %</text>";
  }
  out +=
      "<line x1=\"200\" y1=\"40\" x2=\"200\" y2=\"360\"/>"
      "<line x1=\"40\" y1=\"200\" x2=\"360\" y2=\"200\"/>";
  out +=
      "<text class=\"compass\" x=\"200\" y=\"30\" "
      "text-anchor=\"middle\">N</text>"
      "<text class=\"compass\" x=\"374\" y=\"205\" "
      "text-anchor=\"middle\">E</text>"
      "<text class=\"compass\" x=\"200\" y=\"384\" "
      "text-anchor=\"middle\">S</text>"
      "<text class=\"compass\" x=\"26\" y=\"205\" "
      "text-anchor=\"middle\">O</text>";
  out += "</g>";

  for (std::size_t k = 0; k < kSectors; ++k) {
    double inner = 0;
    std::uint64_t sector_total = 0;
    for (const std::uint64_t count : rose.counts[k]) sector_total += count;
    for (std::size_t c = 0; c < kRoseClasses; ++c) {
      const std::uint64_t count = rose.counts[k][c];
      if (count == 0) continue;
      const double outer = inner + share(count, total) * scale;
      const Corner& a = kPetalEdges[k][0];
      const Corner& b = kPetalEdges[k][1];
      out += "<polygon class=\"petal r" + std::to_string(c) + "\" points=\"";
      // Round the outline: out at the first edge, across, back in at the second. For the innermost
      // class both inner corners fall on the centre.
      out += coordinate(kCentre + outer * a.sin) + ',' +
             coordinate(kCentre - outer * a.cos) + ' ';
      out += coordinate(kCentre + outer * b.sin) + ',' +
             coordinate(kCentre - outer * b.cos) + ' ';
      out += coordinate(kCentre + inner * b.sin) + ',' +
             coordinate(kCentre - inner * b.cos) + ' ';
      out += coordinate(kCentre + inner * a.sin) + ',' +
             coordinate(kCentre - inner * a.cos) + "\"><title>";
      out += escaped(std::string(sector_name(k)) + ", " + rose_class_label(c) +
                     " : " + french(share(count, total), 1) + " % (" +
                     french(share(sector_total, total), 1) +
                     " % du temps au total)");
      out += "</title></polygon>";
      inner = outer;
    }
  }
  out += "</svg>";
  return out;
}

}  // namespace ventrelle::report
