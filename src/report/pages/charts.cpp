#include "report/pages/charts.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "format/cell_text.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// The index's charts' left margin.
constexpr int kLeft = 56;

// A time chart's frame, in units: its size and its plot's edges.
struct Frame {
  int width;
  int height;
  int left;
  int right;       // without a right axis
  int right_axis;  // with one: room for its values
  int top;
  int bottom;
  int legend_y;  // baseline of the keys' labels
  int unit_y;    // of the unit, right-aligned with the plot
  const char* classes;
};

constexpr Frame kWideFrame{800, 290, 56, 784, 744, 34, 250, 19, 19, "chart"};
// Shown at 340 to 540 CSS pixels wide, its text stays 12 pixels or more.
constexpr Frame kNarrowFrame{360, 260, 44, 342, 316,
                             46,  222, 18, 38,  "chart narrow"};

// Fewest units from one day's label to the next.
constexpr std::int64_t kDayLabelSpacing = 44;

// Sine by its series, evaluated by the compiler: the rose's corners are the
// same bytes whatever the platform's mathematics library.
constexpr double series_sine(double x) {
  double term = x;
  double sum = x;
  for (int n = 1; n < 30; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPetal = 9;  // degrees either side of a sector's middle

struct Corner {
  double sin;
  double cos;
};

// The corners of each petal: its two edges, counterclockwise edge first.
constexpr std::array<std::array<Corner, 2>, kSectors> petal_edges() {
  std::array<std::array<Corner, 2>, kSectors> edges{};
  for (std::size_t k = 0; k < kSectors; ++k) {
    for (std::size_t side = 0; side < 2; ++side) {
      double degrees = static_cast<double>(k) * 22.5 +
                       (side == 0 ? -kHalfPetal : kHalfPetal);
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

std::string integer(int value) { return std::to_string(value); }

// Percent of `total`.
double share(std::uint64_t count, double total) {
  return static_cast<double>(count) * 100.0 / total;
}

}  // namespace

Ticks ticks_for(double low, double high, bool from_zero) {
  if (from_zero) {
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
  }
  if (high - low < 1e-9) {
    high += 1;
    if (!from_zero || low < 0) low -= 1;
  }
  const double raw = (high - low) / 5;
  double magnitude = 1;
  while (magnitude * 10 <= raw) magnitude *= 10;
  while (magnitude > raw) magnitude /= 10;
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

struct Pixel {
  float min = 0;
  float max = 0;
  double sum = 0;
  std::uint32_t count = 0;
  std::int64_t first = 0;
  std::int64_t last = 0;
};

struct Scale {
  Ticks ticks;
  int top;
  int bottom;
  double y_of(double value) const {
    return bottom -
           (value - ticks.low) * (bottom - top) / (ticks.high - ticks.low);
  }
};

struct Plot {
  const TimeAxis& axis;
  const Frame& frame;
  int right;
  Scale left_scale;  // of the grid: the bars, else the lines
  Scale line_scale;  // of the lines

  std::int64_t columns() const { return right - frame.left; }
  double x_of(std::int64_t instant) const {
    return frame.left + static_cast<double>(instant - axis.from) *
                            static_cast<double>(columns()) /
                            static_cast<double>(axis.to - axis.from);
  }
  double column_x(std::size_t column) const {
    return frame.left + static_cast<double>(column) + 0.5;
  }
};

std::vector<Pixel> pixels_of(const std::vector<Envelope>& buckets,
                             const Plot& plot) {
  const TimeAxis& axis = plot.axis;
  std::vector<Pixel> pixels(static_cast<std::size_t>(plot.columns()));
  for (std::size_t b = 0; b < buckets.size(); ++b) {
    const Envelope& bucket = buckets[b];
    if (bucket.count == 0) continue;
    const std::int64_t middle = axis.origin +
                                static_cast<std::int64_t>(b) * kBucketSeconds +
                                kBucketSeconds / 2;
    if (middle < axis.from || middle >= axis.to) continue;
    Pixel& pixel = pixels[static_cast<std::size_t>(
        (middle - axis.from) * plot.columns() / (axis.to - axis.from))];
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

void draw_line(std::string& out, const ChartLine& line, const Plot& plot) {
  const std::vector<Pixel> pixels = pixels_of(*line.buckets, plot);
  const Scale& scale = plot.line_scale;
  const std::string colour = colour_class(line.colour);
  auto value_of = [&](const Pixel& pixel) {
    return line.peak ? static_cast<double>(pixel.max) : pixel.sum / pixel.count;
  };
  std::vector<std::size_t> segment;
  auto flush = [&] {
    if (segment.empty()) return;
    if (line.band) {
      bool wide = false;
      for (const std::size_t i : segment) wide |= pixels[i].max > pixels[i].min;
      if (wide) {
        out += "<polygon class=\"band " + colour + "\" points=\"";
        for (const std::size_t i : segment) {
          out += coordinate(plot.column_x(i)) + ',' +
                 coordinate(scale.y_of(pixels[i].max)) + ' ';
        }
        for (auto i = segment.rbegin(); i != segment.rend(); ++i) {
          out += coordinate(plot.column_x(*i)) + ',' +
                 coordinate(scale.y_of(pixels[*i].min)) + ' ';
        }
        out.back() = '"';
        out += "/>";
      }
    }
    if (segment.size() == 1) {
      const Pixel& pixel = pixels[segment.front()];
      out += "<circle class=\"dot " + colour + "\" cx=\"" +
             coordinate(plot.column_x(segment.front())) + "\" cy=\"" +
             coordinate(scale.y_of(value_of(pixel))) + "\" r=\"1.6\"/>";
    } else {
      out += "<polyline class=\"line " + colour + "\" points=\"";
      for (const std::size_t i : segment) {
        out += coordinate(plot.column_x(i)) + ',' +
               coordinate(scale.y_of(value_of(pixels[i]))) + ' ';
      }
      out.back() = '"';
      out += "/>";
    }
    segment.clear();
  };
  std::int64_t previous = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i].count == 0) continue;
    if (!segment.empty() && pixels[i].first - previous > plot.axis.join_limit) {
      flush();
    }
    segment.push_back(i);
    previous = pixels[i].last;
  }
  flush();
}

// The lines' vertical axis: every value drawn (their bands and peaks)
// within the axis's days.
Ticks line_ticks(const TimeChart& chart, const TimeAxis& axis) {
  double low = 0;
  double high = 0;
  bool any = false;
  auto include = [&](double value) {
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
      const double mean = bucket.sum / static_cast<float>(bucket.count);
      include(line.band ? bucket.min : line.peak ? bucket.max : mean);
      include(line.band || line.peak ? bucket.max : mean);
    }
  }
  if (chart.lines.empty()) {
    for (const DayBar& bar : chart.bars) include(bar.value);
  }
  return ticks_for(low, high, chart.from_zero);
}

Ticks bar_ticks(const TimeChart& chart) {
  double high = 0;
  for (const DayBar& bar : chart.bars) high = std::max(high, bar.value);
  return ticks_for(0, high, true);
}

// Above the plot: a key per series, and the unit.
void draw_legend(std::string& out, const TimeChart& chart, const Plot& plot) {
  const Frame& frame = plot.frame;
  int x = frame.left;
  auto legend = [&](Colour colour, const std::string& label) {
    out += "<rect class=\"key " + colour_class(colour) + "\" x=\"" +
           integer(x) + "\" y=\"" + integer(frame.legend_y - 10) +
           "\" width=\"14\" height=\"11\"/>";
    out += "<text class=\"legend\" x=\"" + integer(x + 19) + "\" y=\"" +
           integer(frame.legend_y) + "\">" + escaped(label) + "</text>";
    x += 34 + 15 * static_cast<int>(label.size()) / 2;
  };
  if (!chart.bars.empty()) legend(chart.bar_colour, "par jour");
  for (const ChartLine& line : chart.lines) legend(line.colour, line.label);
  out += "<text class=\"unit\" x=\"" + integer(plot.right) + "\" y=\"" +
         integer(frame.unit_y) + "\" text-anchor=\"end\">" +
         escaped(chart.unit) + "</text>";
}

int steps_of(const Ticks& ticks) {
  return static_cast<int>(std::lround((ticks.high - ticks.low) / ticks.step));
}

// The horizontal grid and its values, those of the lines' own scale on the
// right; a line at each midnight, the date under the day.
void draw_grid(std::string& out, const Plot& plot, bool right_axis,
               Colour right_colour) {
  const Frame& frame = plot.frame;
  out += "<g class=\"grid\">";
  const Scale& scale = plot.left_scale;
  for (int i = 0; i <= steps_of(scale.ticks); ++i) {
    const double value = scale.ticks.low + i * scale.ticks.step;
    const std::string y = coordinate(scale.y_of(value));
    out += "<line x1=\"" + integer(frame.left) + "\" x2=\"" +
           integer(plot.right) + "\" y1=\"" + y + "\" y2=\"" + y + "\"/>";
    out += "<text x=\"" + integer(frame.left - 6) + "\" y=\"" +
           coordinate(scale.y_of(value) + 4) + "\" text-anchor=\"end\">" +
           french(value, scale.ticks.decimals) + "</text>";
  }
  if (right_axis) {
    const Scale& lines = plot.line_scale;
    out += "<g class=\"axis " + colour_class(right_colour) + "\">";
    for (int i = 0; i <= steps_of(lines.ticks); ++i) {
      const double value = lines.ticks.low + i * lines.ticks.step;
      const std::string y = coordinate(lines.y_of(value));
      out += "<line x1=\"" + integer(plot.right) + "\" x2=\"" +
             integer(plot.right + 4) + "\" y1=\"" + y + "\" y2=\"" + y +
             "\"/><text x=\"" + integer(plot.right + 6) + "\" y=\"" +
             coordinate(lines.y_of(value) + 4) + "\">" +
             french(value, lines.ticks.decimals) + "</text>";
    }
    out += "</g>";
  }
  const std::vector<std::int64_t>& midnights = plot.axis.midnights;
  const std::size_t days = midnights.size() - 1;
  const std::size_t every = static_cast<std::size_t>(std::max<std::int64_t>(
      1, (static_cast<std::int64_t>(days) * kDayLabelSpacing + plot.columns() -
          1) /
             plot.columns()));
  for (std::size_t d = 0; d <= days; ++d) {
    const std::string mx = coordinate(plot.x_of(midnights[d]));
    out += "<line class=\"day\" x1=\"" + mx + "\" x2=\"" + mx + "\" y1=\"" +
           integer(frame.top) + "\" y2=\"" + integer(frame.bottom + 4) + "\"/>";
    if (d < days && d % every == 0) {
      const double middle =
          (plot.x_of(midnights[d]) + plot.x_of(midnights[d + 1])) / 2;
      out += "<text x=\"" + coordinate(middle) + "\" y=\"" +
             integer(frame.bottom + 20) + "\" text-anchor=\"middle\">" +
             day_text(midnights[d]) + "</text>";
    }
  }
  out += "</g>";
}

}  // namespace

void open_svg(std::string& out, const std::string& id, const std::string& title,
              const std::string& description, int width, int height,
              const char* classes, const std::string& style) {
  out += std::string("<svg class=\"") + classes + "\" id=\"" + id + '"';
  if (!style.empty()) out += " style=\"" + style + '"';
  out += " viewBox=\"0 0 " + integer(width) + ' ' + integer(height) +
         "\" role=\"img\" aria-labelledby=\"" + id + "-t " + id +
         "-d\" xmlns=\"http://www.w3.org/2000/svg\"><title id=\"" + id +
         "-t\">" + escaped(title) + "</title><desc id=\"" + id + "-d\">" +
         escaped(description) + "</desc>";
}

std::string svg_time_chart(const TimeChart& chart, const TimeAxis& axis,
                           ChartForm form) {
  const bool wide = form == ChartForm::kWide;
  const Frame& frame = wide ? kWideFrame : kNarrowFrame;
  const bool right_axis = !chart.bars.empty() && !chart.lines.empty();
  const Ticks lines = line_ticks(chart, axis);
  const Plot plot{
      axis,
      frame,
      right_axis ? frame.right_axis : frame.right,
      {chart.bars.empty() ? lines : bar_ticks(chart), frame.top, frame.bottom},
      {lines, frame.top, frame.bottom}};
  std::string out;
  out.reserve(32768);
  open_svg(out, wide ? chart.id : chart.id + "-n", chart.title,
           chart.description, frame.width, frame.height, frame.classes);
  draw_legend(out, chart, plot);
  draw_grid(out, plot, right_axis,
            right_axis ? chart.lines.front().colour : chart.bar_colour);
  const Scale& bars = plot.left_scale;
  for (const DayBar& bar : chart.bars) {
    const double left = plot.x_of(bar.from);
    const double right = plot.x_of(bar.to);
    const double inset = (right - left) * 0.15;
    const double top = bars.y_of(std::max(bar.value, 0.0));
    const double base = bars.y_of(std::max(bars.ticks.low, 0.0));
    out += "<rect class=\"bar " + colour_class(chart.bar_colour) + "\" x=\"" +
           coordinate(left + inset) + "\" y=\"" + coordinate(top) +
           "\" width=\"" + coordinate(right - left - 2 * inset) +
           "\" height=\"" + coordinate(std::max(base - top, 0.0)) + '"';
    out += wide ? "><title>" + escaped(bar.tip) + "</title></rect>"
                : std::string("/>");
  }
  for (const ChartLine& line : chart.lines) draw_line(out, line, plot);

  // What the pointer shows: one invisible strip per day.
  const std::size_t days = axis.midnights.size() - 1;
  for (std::size_t d = 0; wide && d < days && d < chart.day_tips.size(); ++d) {
    const double left = plot.x_of(axis.midnights[d]);
    out += "<rect class=\"tip\" x=\"" + coordinate(left) + "\" y=\"" +
           integer(frame.top) + "\" width=\"" +
           coordinate(plot.x_of(axis.midnights[d + 1]) - left) +
           "\" height=\"" + integer(frame.bottom - frame.top) + "\"><title>" +
           escaped(chart.day_tips[d]) + "</title></rect>";
  }
  out += "</svg>";
  return out;
}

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

RoseClasses rose_classes(const WindRose& rose) {
  static constexpr int kSteps[] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20, 25, 30};
  std::array<std::uint64_t, kRoseSpeeds> by_speed{};
  std::uint64_t moving = 0;
  for (const auto& sector : rose.counts) {
    for (std::size_t v = 0; v < kRoseSpeeds; ++v) {
      by_speed[v] += sector[v];
      moving += sector[v];
    }
  }
  // The speed that 98 % of the readings stay below.
  std::size_t high = 1;
  std::uint64_t below = 0;
  while (high < kRoseSpeeds &&
         (below + by_speed[high - 1]) * 50 < moving * 49) {
    below += by_speed[high - 1];
    ++high;
  }
  int step = kSteps[std::size(kSteps) - 1];
  for (const int candidate : kSteps) {
    if (candidate * static_cast<int>(kRoseClasses - 1) >=
        static_cast<int>(high)) {
      step = candidate;
      break;
    }
  }
  RoseClasses classes;
  for (std::size_t c = 0; c < classes.limits.size(); ++c) {
    classes.limits[c] = step * static_cast<int>(c + 1);
  }
  return classes;
}

std::string rose_class_label(const RoseClasses& classes,
                             std::size_t speed_class) {
  const auto& limits = classes.limits;
  if (speed_class == 0) return "moins de " + integer(limits[0]) + " km/h";
  if (speed_class == limits.size()) {
    return integer(limits.back()) + " km/h et plus";
  }
  return integer(limits[speed_class - 1]) + " à " +
         integer(limits[speed_class]) + " km/h";
}

std::string svg_wind_rose(const RoseChart& chart) {
  constexpr int kSize = 400;
  constexpr double kCentre = 200;
  constexpr double kRadius = 148;
  constexpr double kNameRadius = 172;
  const WindRose& rose = *chart.rose;
  const RoseClasses classes =
      chart.classes ? *chart.classes : rose_classes(rose);
  std::string out;
  out.reserve(16384);
  open_svg(out, chart.id, chart.title, chart.description, kSize, kSize);

  // Each sector's count by class.
  std::array<std::array<std::uint64_t, kRoseClasses>, kSectors> counts{};
  std::uint64_t largest = 0;
  for (std::size_t k = 0; k < kSectors; ++k) {
    std::uint64_t sum = 0;
    for (std::size_t v = 0; v < kRoseSpeeds; ++v) {
      std::size_t c = 0;
      while (c < classes.limits.size() &&
             static_cast<int>(v) >= classes.limits[c]) {
        ++c;
      }
      counts[k][c] += rose.counts[k][v];
      sum += rose.counts[k][v];
    }
    largest = std::max(largest, sum);
  }
  const double total =
      static_cast<double>(std::max<std::uint64_t>(rose.total, 1));
  const double largest_share = share(largest, total);
  const Ticks rings = ticks_for(0, std::max(largest_share, 1.0), true);
  const double scale = kRadius / rings.high;

  out += "<g class=\"grid\">";
  const int steps = static_cast<int>(std::lround(rings.high / rings.step));
  for (int i = 1; i <= steps; ++i) {
    const double ring = i * rings.step;
    out += "<circle cx=\"200\" cy=\"200\" r=\"" + coordinate(ring * scale) +
           "\"/>";
    out += "<text x=\"" + coordinate(kCentre + 3) + "\" y=\"" +
           coordinate(kCentre - ring * scale - 2) + "\">" +
           french(ring, rings.decimals) + " %</text>";
  }
  out +=
      "<line x1=\"200\" y1=\"52\" x2=\"200\" y2=\"348\"/>"
      "<line x1=\"52\" y1=\"200\" x2=\"348\" y2=\"200\"/>";
  // The sixteen names around the rose, the four cardinal ones stronger.
  for (std::size_t k = 0; k < kSectors; ++k) {
    const Corner& a = kPetalEdges[k][0];
    const Corner& b = kPetalEdges[k][1];
    const double sine = (a.sin + b.sin) / 2;
    const double cosine = (a.cos + b.cos) / 2;
    const double norm = std::sqrt(sine * sine + cosine * cosine);
    out += std::string("<text class=\"") + (k % 4 == 0 ? "compass" : "point") +
           "\" x=\"" + coordinate(kCentre + kNameRadius * sine / norm) +
           "\" y=\"" + coordinate(kCentre - kNameRadius * cosine / norm + 5) +
           "\" text-anchor=\"middle\">" + sector_name(k) + "</text>";
  }
  out += "</g>";

  for (std::size_t k = 0; k < kSectors; ++k) {
    double inner = 0;
    std::uint64_t sector_total = 0;
    for (const std::uint64_t count : counts[k]) sector_total += count;
    for (std::size_t c = 0; c < kRoseClasses; ++c) {
      const std::uint64_t count = counts[k][c];
      if (count == 0) continue;
      const double outer = inner + share(count, total) * scale;
      const Corner& a = kPetalEdges[k][0];
      const Corner& b = kPetalEdges[k][1];
      out += "<polygon class=\"petal r" + std::to_string(c) + "\" points=\"";
      out += coordinate(kCentre + outer * a.sin) + ',' +
             coordinate(kCentre - outer * a.cos) + ' ';
      out += coordinate(kCentre + outer * b.sin) + ',' +
             coordinate(kCentre - outer * b.cos) + ' ';
      out += coordinate(kCentre + inner * b.sin) + ',' +
             coordinate(kCentre - inner * b.cos) + ' ';
      out += coordinate(kCentre + inner * a.sin) + ',' +
             coordinate(kCentre - inner * a.cos) + "\"><title>";
      out += escaped(
          std::string(sector_name(k)) + ", " + rose_class_label(classes, c) +
          " : " + french(share(count, total), 1) + " % (" +
          french(share(sector_total, total), 1) + " % du temps au total)");
      out += "</title></polygon>";
      inner = outer;
    }
  }
  out += "</svg>";
  return out;
}

}  // namespace ventrelle::report
