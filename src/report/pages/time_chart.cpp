// The time charts: each quantity's readings over the month's days, as
// lines over per-pixel envelopes, bands, peaks and daily bars.
#include <algorithm>
#include <cmath>

#include "format/station_time.h"
#include "report/pages/chart_svg.h"
#include "report/pages/charts.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// A time chart's frame, in units: its size and its plot's edges.
struct Frame {
  // Units run from the top left corner with y growing downwards, so `bottom` is the larger number.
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

// The plot is 728 units wide, or 688 with a right axis. In the narrow frame it is 298 or 272, and
// the unit sits on a baseline of its own, 38 against 18, where the wide one puts keys and unit on
// the same line.
constexpr Frame kWideFrame{800, 290, 56, 784, 744, 34, 250, 19, 19, "chart"};
// Shown at 340 to 540 CSS pixels wide, its text stays 12 pixels or more.
constexpr Frame kNarrowFrame{360, 260, 44, 342, 316,
                             46,  222, 18, 38,  "chart narrow"};

// Fewest units from one day's label to the next.
constexpr std::int64_t kDayLabelSpacing = 44;

// All the buckets that fall in one column of the plot. While `count` is 0 the other fields mean
// nothing; `first` and `last` are the middles of the earliest and latest buckets merged.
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
  // The low tick falls on `bottom` and the high one on `top`. With ticks from 0 to 20 and a plot
  // from 34 to 250, the value 5 lies at 250 - 5 × 216 / 20 = 196. The two ticks must differ, since
  // their distance is the divisor.
  double y_of(double value) const {
    return bottom -
           (value - ticks.low) * (bottom - top) / (ticks.high - ticks.low);
  }
};

// Keeps references to the axis and the frame, so it must not outlive them. The two scales are the
// same unless the chart has bars.
struct Plot {
  const TimeAxis& axis;
  const Frame& frame;
  int right;
  Scale left_scale;  // of the grid: the bars, else the lines
  Scale line_scale;  // of the lines

  std::int64_t columns() const { return right - frame.left; }
  // Maps `from` to the left edge and `to` to the right one; instants outside the axis land outside
  // the plot, without clamping.
  double x_of(std::int64_t instant) const {
    return frame.left + static_cast<double>(instant - axis.from) *
                            static_cast<double>(columns()) /
                            static_cast<double>(axis.to - axis.from);
  }
  // The middle of a one-unit column, so column 0 of the wide frame is at 56.5.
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
    // A bucket is placed by its middle, counted from `origin`, which need not be where the axis
    // starts.
    const std::int64_t middle = axis.origin +
                                static_cast<std::int64_t>(b) * kBucketSeconds +
                                kBucketSeconds / 2;
    // This test also keeps the index below in range: a middle before `to` gives a quotient less
    // than the number of columns. A bucket halfway along the wide plot goes to column 364 of 728.
    if (middle < axis.from || middle >= axis.to) continue;
    Pixel& pixel = pixels[static_cast<std::size_t>(
        (middle - axis.from) * plot.columns() / (axis.to - axis.from))];
    // The first bucket sets the extremes; starting from the default 0 would pull the minimum of a
    // warm month, or the maximum of a freezing one, to zero.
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

// Gathers filled columns into segments and writes each out at a gap, with its band, if any,
// beneath its line.
void draw_line(std::string& out, const ChartLine& line, const Plot& plot) {
  const std::vector<Pixel> pixels = pixels_of(*line.buckets, plot);
  const Scale& scale = plot.line_scale;
  const std::string colour = colour_class(line.colour);
  // The mean is weighted by readings, the sum of all over the count of all, not a mean of bucket
  // means. Only filled columns reach it, so the divisor is not zero.
  auto value_of = [&](const Pixel& pixel) {
    return line.peak ? static_cast<double>(pixel.max) : pixel.sum / pixel.count;
  };
  std::vector<std::size_t> segment;
  auto flush = [&] {
    if (segment.empty()) return;
    if (line.band) {
      bool wide = false;
      // When every column holds a single value the band would have no area, and is left out.
      for (const std::size_t i : segment) wide |= pixels[i].max > pixels[i].min;
      if (wide) {
        out += "<polygon class=\"band " + colour + "\" points=\"";
        // Along the maxima from left to right, then back along the minima, so that the outline
        // closes without crossing itself.
        for (const std::size_t i : segment) {
          append_point(out, plot.column_x(i), scale.y_of(pixels[i].max));
        }
        for (auto i = segment.rbegin(); i != segment.rend(); ++i) {
          append_point(out, plot.column_x(*i), scale.y_of(pixels[*i].min));
        }
        // Overwrites the last character with the closing quote, which relies on append_point
        // ending each point with a separator.
        out.back() = '"';
        out += "/>";
      }
    }
    // A line of one point has no length to draw, so a lone column is shown as a dot.
    if (segment.size() == 1) {
      const Pixel& pixel = pixels[segment.front()];
      out += "<circle class=\"dot " + colour + "\" cx=\"" +
             coordinate(plot.column_x(segment.front())) + "\" cy=\"" +
             coordinate(scale.y_of(value_of(pixel))) + "\" r=\"1.6\"/>";
    } else {
      out += "<polyline class=\"line " + colour + "\" points=\"";
      for (const std::size_t i : segment) {
        append_point(out, plot.column_x(i), scale.y_of(value_of(pixels[i])));
      }
      out.back() = '"';
      out += "/>";
    }
    segment.clear();
  };
  std::int64_t previous = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i].count == 0) continue;
    // The gap is measured in time, from the last bucket of the previous filled column to the first
    // of this one. Empty columns in between do not break the line by themselves, and a gap equal
    // to the limit is still joined.
    if (!segment.empty() && pixels[i].first - previous > plot.axis.join_limit) {
      flush();
    }
    segment.push_back(i);
    previous = pixels[i].last;
  }
  // The last segment has no gap after it to end it.
  flush();
}

// The lines' vertical axis: every value drawn (their bands and peaks)
// within the axis's days.
Ticks line_ticks(const TimeChart& chart, const TimeAxis& axis) {
  double low = 0;
  double high = 0;
  bool any = false;
  auto include = [&](double value) {
    // The first value sets both ends, so the initial 0 does not enter the range; whether the axis
    // starts from zero is left to `from_zero`.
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
      // The same choice of buckets as in pixels_of. If the two differed, a line could leave its
      // axis, or the axis make room for a value that is not drawn.
      if (bucket.count == 0 || middle < axis.from || middle >= axis.to) {
        continue;
      }
      const double mean = bucket.sum / static_cast<float>(bucket.count);
      // A band needs both extremes, a peak only its maximum, a plain line its mean. A column's
      // mean lies between the means of the buckets it merges, so the range found here holds it
      // too.
      include(line.band ? bucket.min : line.peak ? bucket.max : mean);
      include(line.band || line.peak ? bucket.max : mean);
    }
  }
  if (chart.lines.empty()) {
    for (const DayBar& bar : chart.bars) include(bar.value);
  }
  return ticks_for(low, high, chart.from_zero);
}

// Starts from zero so that a bar's height is in proportion to its value. A month with only zeros
// asks for the range 0 to 0, for which ticks_for must still return two different ends, as y_of
// divides by their distance.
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
    // The width of the text is estimated, at 7.5 units a byte: "Température" is 12 bytes in UTF-8,
    // so the next key starts 34 + 90 = 124 units further. An accented letter counts double, which
    // only adds space.
    x += 34 + 15 * static_cast<int>(label.size()) / 2;
  };
  if (!chart.bars.empty()) legend(chart.bar_colour, chart.bar_label);
  for (const ChartLine& line : chart.lines) legend(line.colour, line.label);
  out += "<text class=\"unit\" x=\"" + integer(plot.right) + "\" y=\"" +
         integer(frame.unit_y) + "\" text-anchor=\"end\">" +
         escaped(chart.unit) + "</text>";
}

// The number of intervals, one less than the number of lines: 0 to 20 by 5 gives 4, and the loops
// up to and including it draw five. Rounding matters because the division may fall just under a
// whole number.
int steps_of(const Ticks& ticks) {
  return static_cast<int>(std::lround((ticks.high - ticks.low) / ticks.step));
}

// A chart of hours: a line at each midnight, and the local hours at round
// steps far enough apart for their labels.
void draw_hours(std::string& out, const Plot& plot) {
  const Frame& frame = plot.frame;
  const TimeAxis& axis = plot.axis;
  const double per_hour = static_cast<double>(plot.columns()) * 3600 /
                          static_cast<double>(axis.to - axis.from);
  // Kept when no step leaves enough room. On the wide plot, 24 hours give 30.3 units each: one
  // hour is too close for the 44 needed, two give 60.7 and are taken. Every step divides 24, so
  // the labels fall on the same hours each day.
  int step = 12;
  for (const int hours : {1, 2, 3, 6, 12}) {
    if (hours * per_hour >= kDayLabelSpacing) {
      step = hours;
      break;
    }
  }
  // The first and last midnights are left out. Writing `d + 1 <` rather than subtracting from the
  // size avoids wrapping round when the list is empty.
  for (std::size_t d = 1; d + 1 < axis.midnights.size(); ++d) {
    const std::string mx = coordinate(plot.x_of(axis.midnights[d]));
    out += "<line class=\"day\" x1=\"" + mx + "\" x2=\"" + mx + "\" y1=\"" +
           integer(frame.top) + "\" y2=\"" + integer(frame.bottom + 4) + "\"/>";
  }
  // Starts at the first whole hour at or after `from`.
  for (std::int64_t hour = (axis.from + 3599) / 3600 * 3600; hour < axis.to;
       hour += 3600) {
    // The offset is asked for at each hour, so the labels stay right across a change of legal
    // time: noon UTC with an offset of 7200 seconds is labelled 14 h.
    const std::int64_t local = (hour + legal_time_offset(hour)) / 3600 % 24;
    if (local % step != 0) continue;
    out += "<text x=\"" + coordinate(plot.x_of(hour)) + "\" y=\"" +
           integer(frame.bottom + 20) + "\" text-anchor=\"middle\">" +
           integer(static_cast<int>(local)) + kNoBreakSpace + "h</text>";
  }
}

// The horizontal grid and its values, those of the lines' own scale on the
// right; a line at each midnight, the date under the day.
void draw_grid(std::string& out, const Plot& plot, bool right_axis,
               Colour right_colour) {
  const Frame& frame = plot.frame;
  out += "<g class=\"grid\">";
  const Scale& scale = plot.left_scale;
  for (int i = 0; i <= steps_of(scale.ticks); ++i) {
    // Computed from the index instead of adding the step repeatedly, so rounding errors do not
    // build up along the axis.
    const double value = scale.ticks.low + i * scale.ticks.step;
    const std::string y = coordinate(scale.y_of(value));
    out += "<line x1=\"" + integer(frame.left) + "\" x2=\"" +
           integer(plot.right) + "\" y1=\"" + y + "\" y2=\"" + y + "\"/>";
    // The baseline is set 4 units under the grid line, which centres the figures on it.
    out += "<text x=\"" + integer(frame.left - 6) + "\" y=\"" +
           coordinate(scale.y_of(value) + 4) + "\" text-anchor=\"end\">" +
           french(value, scale.ticks.decimals) + "</text>";
  }
  // The lines' ticks have their own step and need not meet the grid, which belongs to the bars, so
  // they get short marks and the lines' colour.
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
  // A chart of hours has its own labels underneath, and the group opened above must be closed
  // before leaving early.
  if (plot.axis.hours) {
    draw_hours(out, plot);
    out += "</g>";
    return;
  }
  const std::vector<std::int64_t>& midnights = plot.axis.midnights;
  // The midnights include the one that ends the last day, so there is one more than days; the list
  // must not be empty, or this wraps round.
  const std::size_t days = midnights.size() - 1;
  // A division rounded up: 31 days need 31 × 44 = 1364 units, so a plot of 728 labels every second
  // day and one of 298 every fifth.
  const std::size_t every = static_cast<std::size_t>(std::max<std::int64_t>(
      1, (static_cast<std::int64_t>(days) * kDayLabelSpacing + plot.columns() -
          1) /
             plot.columns()));
  for (std::size_t d = 0; d <= days; ++d) {
    const std::string mx = coordinate(plot.x_of(midnights[d]));
    out += "<line class=\"day\" x1=\"" + mx + "\" x2=\"" + mx + "\" y1=\"" +
           integer(frame.top) + "\" y2=\"" + integer(frame.bottom + 4) + "\"/>";
    if (d < days && d % every == 0) {
      // Halfway between the two midnights as drawn, so a day of 23 or 25 hours still has its date
      // in the middle.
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

// Later shapes cover earlier ones, so the order is the grid, the bars, the lines, then the strips
// for the pointer. Both forms draw the same data; only the wide one carries tips.
std::string svg_time_chart(const TimeChart& chart, const TimeAxis& axis,
                           ChartForm form) {
  const bool wide = form == ChartForm::kWide;
  const Frame& frame = wide ? kWideFrame : kNarrowFrame;
  // A second axis is needed only when bars and lines are both present; the bars then take the grid
  // and the plot gives up some width on the right.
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
  // The suffix keeps the ids apart when both forms of a chart stand in the same page.
  open_svg(out, wide ? chart.id : chart.id + "-n", chart.title,
           chart.description, frame.width, frame.height, frame.classes);
  draw_legend(out, chart, plot);
  // `front()` is reached only when there is a right axis, hence at least one line.
  draw_grid(out, plot, right_axis,
            right_axis ? chart.lines.front().colour : chart.bar_colour);
  const Scale& bars = plot.left_scale;
  for (const DayBar& bar : chart.bars) {
    const double left = plot.x_of(bar.from);
    const double right = plot.x_of(bar.to);
    // 15 % is left free on each side: with 31 days over 688 units, a day is 22.2 wide and its bar
    // 15.5.
    const double inset = (right - left) * 0.15;
    // A value below zero is drawn as zero, and the foot stands at zero, or at the lowest tick if
    // that is higher. The height is held at zero or more, since SVG does not accept a negative
    // one.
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
  // Stops at the shorter of the days and the tips, so a chart given no tips has no strips.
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

}  // namespace ventrelle::report
