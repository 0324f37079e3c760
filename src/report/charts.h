// The page's charts as inline SVG: time charts drawn from per-pixel minimum
// and maximum envelopes (their size does not grow with the cadence), daily
// bars, and the wind rose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/month_summary.h"
#include "report/quantities.h"
#include "report/style.h"

namespace ventrelle::report {

// The days shown on the horizontal axis: [from, to) in UTC, whole local days.
struct TimeAxis {
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::vector<std::int64_t> midnights;  // from, each following day, to
  std::int64_t origin = 0;              // start of the first ten-minute bucket
  // Consecutive readings further apart than this are not joined.
  std::int64_t join_limit = 0;
};

struct ChartLine {
  std::string label;
  const std::vector<Envelope>* buckets = nullptr;
  Colour colour = Colour::kTemperature;
  bool band = false;  // draw the minimum-maximum band behind the line
};

struct DayBar {
  std::int64_t from = 0;
  std::int64_t to = 0;
  double value = 0;
  std::string tip;
};

struct TimeChart {
  std::string id;
  std::string title;
  std::string description;
  std::string unit;
  int decimals = 0;        // of the vertical axis labels
  bool from_zero = false;  // the vertical axis includes 0
  std::vector<ChartLine> lines;
  std::vector<DayBar> bars;
  Colour bar_colour = Colour::kTemperature;
  // One tip per day of the axis, shown under the pointer.
  std::vector<std::string> day_tips;
};

// The values of a vertical axis: from `low` to `high` by `step`.
struct Ticks {
  double low;
  double high;
  double step;
  int decimals;  // of their labels
};

// Round steps of 1, 2 or 5 times a power of ten, about five of them, that
// span `low` to `high` (and 0 when `from_zero`).
Ticks ticks_for(double low, double high, bool from_zero);

// Opens an inline chart of `width` by `height` units, with its <title> and
// <desc> (escaped here) as its accessible name and description.
void open_svg(std::string& out, const std::string& id, const std::string& title,
              const std::string& description, int width, int height);

std::string svg_time_chart(const TimeChart& chart, const TimeAxis& axis);

struct RoseChart {
  std::string id;
  std::string title;
  std::string description;
  const WindRose* rose = nullptr;
};

std::string svg_wind_rose(const RoseChart& chart);

// The index's chart over `months` (in order) of one row of kMonthCharts.
std::string svg_month_chart(const std::vector<MonthFigures>& months,
                            const MonthChartRow& row);

// The legend of the rose's speed classes: "moins de 10 km/h", ...
std::string rose_class_label(std::size_t speed_class);

}  // namespace ventrelle::report
