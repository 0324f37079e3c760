// The page's charts as inline SVG: time charts drawn from per-pixel minimum
// and maximum envelopes (their size does not grow with the cadence), daily
// bars, and the wind rose. A time chart comes in two forms: wide for a
// screen, narrow for a phone and for print, so that its text is never shown
// much smaller than the page's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/month/month_summary.h"
#include "report/month/quantities.h"
#include "report/text/style.h"

namespace ventrelle::report {

// The days shown on the horizontal axis: [from, to) in UTC, whole local days.
struct TimeAxis {
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::vector<std::int64_t> midnights;  // from, each following day, to
  std::int64_t origin = 0;              // start of the first ten-minute bucket
  // Consecutive readings further apart than this are not joined.
  std::int64_t join_limit = 0;
  // Marks the local hours ("15 h") rather than the days' dates: for a
  // chart of hours.
  bool hours = false;
};

struct ChartLine {
  std::string label;
  const std::vector<Envelope>* buckets = nullptr;
  Colour colour = Colour::kTemperature;
  bool band = false;  // draw the minimum-maximum band behind the line
  bool peak = false;  // the line follows each column's highest reading
};

enum class ChartForm {
  kWide,    // 800 units wide
  kNarrow,  // 360 units wide, without hover tips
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
  // With lines too, the bars have their own scale on the left axis and the
  // lines theirs on the right.
  std::vector<DayBar> bars;
  Colour bar_colour = Colour::kTemperature;
  const char* bar_label = "par jour";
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
// <desc> (escaped here) as its accessible name and description, and `style`
// as its style attribute when there is one.
void open_svg(std::string& out, const std::string& id, const std::string& title,
              const std::string& description, int width, int height,
              const char* classes = "chart", const std::string& style = {});

// The narrow form's id is the chart's with "-n" after it.
std::string svg_time_chart(const TimeChart& chart, const TimeAxis& axis,
                           ChartForm form = ChartForm::kWide);

struct RoseChart {
  std::string id;
  std::string title;
  std::string description;
  const RoseCounts* rose = nullptr;
};

// The rose alone: calm in the middle with its share, each sector's petals
// outwards from it, one per class of kWindClasses.
std::string svg_wind_rose(const RoseChart& chart);

// The rose of `rose` with its legend and each direction's share as text, as
// every page shows one, under `title`; `rose` has at least one reading.
std::string rose_figure(const std::string& id, const std::string& title,
                        const RoseCounts& rose);

// The index's chart over `months` (in order) of one row of kMonthCharts, in
// a box that scrolls sideways rather than shrink its text.
std::string svg_month_chart(const std::vector<MonthFigures>& months,
                            const MonthChartRow& row);

}  // namespace ventrelle::report
