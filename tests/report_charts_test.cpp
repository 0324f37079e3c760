#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report/pages/charts.h"
#include "report/pages/index_page.h"
#include "support/matches.h"

namespace ventrelle::report {
namespace {

using test_support::matches;

TEST(ReportCharts, TicksAreRoundStepsAroundTheValues) {
  struct Case {
    double low, high;
    bool from_zero;
    Ticks want;
  };
  const Case cases[] = {
      {3.2, 17.8, false, {0, 20, 5, 0}},
      {0.2, 0.9, false, {0.2, 1.0, 0.2, 1}},
      {-3, 12, true, {-5, 15, 5, 0}},
      {10, 20, true, {0, 20, 5, 0}},  // 0 included
      {5, 5, false, {4, 6, 0.5, 1}},  // a flat line gets room either side
      {0, 0, true, {0, 1, 0.2, 1}},   // and from zero, room above only
      {1002, 1031, false, {1000, 1040, 10, 0}},
  };
  for (const Case& c : cases) {
    const Ticks got = ticks_for(c.low, c.high, c.from_zero);
    SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
    EXPECT_DOUBLE_EQ(got.low, c.want.low);
    EXPECT_DOUBLE_EQ(got.high, c.want.high);
    EXPECT_DOUBLE_EQ(got.step, c.want.step);
    EXPECT_EQ(got.decimals, c.want.decimals);
  }
}

// One day from 1970-01-01 00:00 UTC, ten-minute buckets, readings joined when
// at most 25 minutes apart.
TimeAxis one_day() { return {0, 86400, {0, 86400}, 0, 1500}; }

TEST(ReportCharts, LinesBreakAtGapsAndALoneReadingIsADot) {
  struct Case {
    const char* name;
    std::vector<std::size_t> missing;  // buckets without a reading
    std::size_t lines;
    std::size_t dots;
  };
  std::vector<std::size_t> after_noon;
  for (std::size_t b = 73; b < 144; ++b) after_noon.push_back(b);
  std::vector<std::size_t> lone = after_noon;
  lone.erase(lone.begin() + 50);  // bucket 123 alone
  const Case cases[] = {
      {"a whole day", {}, 1, 0},
      {"one reading missing is bridged", {70}, 1, 0},
      {"two missing break the line", {70, 71}, 2, 0},
      {"half a day", after_noon, 1, 0},
      {"a lone reading", lone, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Envelope> buckets(144, Envelope{10, 10, 10, 1});
    for (const std::size_t b : c.missing) buckets[b] = {};
    TimeChart chart;
    chart.id = "t";
    chart.lines.push_back({"temp", &buckets, Colour::kTemperature, true});
    const std::string svg = svg_time_chart(chart, one_day());
    const std::vector<std::string> lines =
        matches(svg, "<polyline class=\"line c0\" points=\"([^\"]*)\"");
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(matches(svg, "<circle class=\"dot c0\" cx=\"([^\"]*)\"").size(),
              c.dots);
    // A flat line has no band, and every point is at its value.
    EXPECT_EQ(matches(svg, "<polygon class=\"band (c0)\"").size(), 0u);
    for (const std::string& points : lines) {
      for (const std::string& y : matches(points, ",([0-9.]+)")) {
        EXPECT_EQ(y, "142.0");  // 10 halfway between 9 and 11
      }
    }
    EXPECT_EQ(
        matches(svg, "<text x=\"50\" y=\"[^\"]*\" text-anchor=\"end\">([^<]*)"),
        (std::vector<std::string>{"9,0", "9,5", "10,0", "10,5", "11,0"}));
  }
}

TEST(ReportCharts, PointsStandWhereTheirTimeAndValueAre) {
  std::vector<Envelope> buckets(144);
  buckets[0] = {0, 0, 0, 1};       // 00:05, at the bottom
  buckets[1] = {8, 12, 20, 2};     // 00:15, mean 10, band 8 to 12
  buckets[143] = {20, 20, 20, 1};  // 23:55, at the top
  TimeChart chart;
  chart.id = "t";
  chart.from_zero = true;
  chart.lines.push_back({"v", &buckets, Colour::kRain, true});
  TimeAxis axis = one_day();
  axis.join_limit = 86400;
  const std::string svg = svg_time_chart(chart, axis);
  // x: 56 plus the pixel column of the bucket's middle; y: 250 at 0, 34 at
  // 20 (the axis runs 0 to 20).
  EXPECT_EQ(matches(svg, "<polyline class=\"line c6\" points=\"([^\"]*)\""),
            (std::vector<std::string>{"58.5,250.0 63.5,142.0 781.5,34.0"}));
  EXPECT_EQ(matches(svg, "<polygon class=\"band c6\" points=\"([^\"]*)\""),
            (std::vector<std::string>{
                "58.5,250.0 63.5,120.4 781.5,34.0 781.5,34.0 63.5,163.6 "
                "58.5,250.0"}));
}

// The smallest y (the highest point) of each polyline of `colour`.
std::vector<double> peaks(const std::string& svg, const std::string& colour) {
  std::vector<double> out;
  for (const std::string& points :
       matches(svg,
               "<polyline class=\"line " + colour + "\" points=\"([^\"]*)\"")) {
    double top = 1e9;
    for (const std::string& y : matches(points, ",([0-9.]+)")) {
      top = std::min(top, std::stod(y));
    }
    out.push_back(top);
  }
  return out;
}

// Thinned to a column per pixel, a line of gusts keeps each column's
// strongest: the month's strongest gust is on the chart, in both forms, and
// the wind's mean line has its band.
TEST(ReportCharts, TheStrongestGustIsDrawnAtItsValue) {
  std::vector<Envelope> gusts(144, Envelope{8, 20, 600, 50});  // mean 12
  gusts[70] = {10, 45.1f, 750, 50};
  std::vector<Envelope> mean(144, Envelope{4, 9, 300, 50});
  TimeChart chart;
  chart.id = "vent";
  chart.from_zero = true;
  chart.lines.push_back({"vent moyen", &mean, Colour::kWindMean, true});
  chart.lines.push_back({"rafales", &gusts, Colour::kGust, false, true});
  struct Case {
    ChartForm form;
    double top;  // y of 45.1 on an axis from 0 to 50
  };
  for (const Case& c : {Case{ChartForm::kWide, 250 - 45.1 * 216 / 50},
                        Case{ChartForm::kNarrow, 222 - 45.1 * 176 / 50}}) {
    const std::string svg = svg_time_chart(chart, one_day(), c.form);
    ASSERT_EQ(peaks(svg, "c5").size(), 1u);
    EXPECT_NEAR(peaks(svg, "c5").front(), c.top, 0.06);
    EXPECT_EQ(matches(svg, ">(50)</text>").size(), 1u);
    EXPECT_EQ(matches(svg, "<polygon class=\"band (c4)\"").size(), 1u);
  }
}

// A day's rain and the month's running total each have their scale: a
// 14 mm day reaches near the top on 0 to 15 mm while the total runs on the
// right-hand axis, 0 to 100 mm.
TEST(ReportCharts, DailyBarsHaveTheirOwnScale) {
  std::vector<Envelope> total(144 * 3);
  for (std::size_t b = 0; b < total.size(); ++b) {
    const float value = b < 144 ? 14.0f : b < 288 ? 60.0f : 100.0f;
    total[b] = {value, value, value, 1};
  }
  TimeChart chart;
  chart.id = "pluie";
  chart.from_zero = true;
  chart.bar_colour = Colour::kRain;
  chart.lines.push_back({"cumul du mois", &total, Colour::kDewPoint, false});
  chart.bars = {{0, 86400, 14, "01/01 : 14 mm"},
                {86400, 172800, 46, "02/01 : 46 mm"},
                {172800, 259200, 40, "03/01 : 40 mm"}};
  TimeAxis axis{0, 259200, {0, 86400, 172800, 259200}, 0, 1500};
  const std::string svg = svg_time_chart(chart, axis);
  // Bars on 0 to 50 (left, with the grid), the total on 0 to 100 (right).
  const std::vector<std::string> bars =
      matches(svg, "<rect class=\"bar c6\" x=\"[^\"]*\" y=\"([^\"]*)\"");
  EXPECT_EQ(bars, (std::vector<std::string>{"189.5", "51.3", "77.2"}));
  EXPECT_EQ(matches(svg, "<g class=\"axis c1\">(.*?)</g>").size(), 1u);
  EXPECT_EQ(matches(svg, "<text x=\"750\" y=\"[^\"]*\">([^<]*)"),
            (std::vector<std::string>{"0", "20", "40", "60", "80", "100"}));
  EXPECT_NEAR(peaks(svg, "c1").front(), 34, 0.06);
}

// Calm has no direction: it is the disc in the middle, with its share, and
// the petals grow from its edge, each class in its colour. A rose of calm
// alone is that disc, without rings of shares that no petal reaches.
TEST(ReportCharts, RoseDrawsItsCalmInTheMiddle) {
  RoseCounts rose;
  rose.counts[0][0] = 10;
  rose.counts[4][3] = 10;
  rose.calm = 20;
  rose.total = 40;
  const std::string svg = svg_wind_rose({"rose", "Rose", "", &rose});
  EXPECT_EQ(matches(svg, "<polygon class=\"petal (r[0-9])\""),
            (std::vector<std::string>{"r0", "r3"}));
  // North's petal: its inner edge on the disc, 30 units from the centre.
  EXPECT_EQ(matches(svg,
                    "<polygon class=\"petal r0\" points=\"(?:[^ ]+ ){2}"
                    "[0-9.]+,([0-9.]+) "),
            (std::vector<std::string>{"170.4"}));
  EXPECT_EQ(matches(svg, "<text[^>]*>([^<]*%)</text></g></svg>"),
            (std::vector<std::string>{"50,0 %"}));
  EXPECT_EQ(matches(svg, "class=\"(?:compass|point)\"[^>]*>([^<]*)<").size(),
            kSectors);

  RoseCounts calm;
  calm.calm = calm.total = 30;
  const std::string still = svg_wind_rose({"rose", "Rose", "", &calm});
  EXPECT_EQ(still.find("<polygon"), std::string::npos);
  EXPECT_EQ(matches(still, "<circle[^>]*>").size(), 1u);
  EXPECT_NE(still.find(">calme</text><text x=\"200\" y=\"212\" "
                       "text-anchor=\"middle\">100,0 %</text>"),
            std::string::npos);
  const std::string figure = rose_figure("rose", "Rose", calm);
  EXPECT_NE(figure.find("Aucun vent : tous les relevés sont calmes (moins de "
                        "1,6\u00A0km/h). Calme : 100,0 %."),
            std::string::npos);
  EXPECT_NE(figure.find("Calme : 100,0 % du temps. Aucun vent : tous les "
                        "relevés sont calmes (moins de 1,6\u00A0km/h).</p>"),
            std::string::npos);
  EXPECT_NE(figure.find("<li><b>N</b> 0,0 %</li>"), std::string::npos);
}

// On the index's chart, each year is named under its first month shown,
// whether or not the months follow each other.
TEST(ReportCharts, MonthChartNamesEachYear) {
  std::vector<MonthFigures> months;
  for (const auto& [year, month] :
       {std::pair{2025, 11}, {2025, 12}, {2026, 3}, {2027, 2}, {2027, 5}}) {
    MonthFigures figures;
    figures.year = year;
    figures.month = month;
    figures[MonthFigure::kRain] = 20;
    months.push_back(figures);
  }
  const std::string svg = svg_month_chart(months, kMonthCharts[1]);
  EXPECT_EQ(matches(svg, ">(20[0-9]{2})</text>"),
            (std::vector<std::string>{"2025", "2026", "2027"}));
}

// Three years of months: the index's charts show the latest two, which fit
// a desktop page without scrolling; the table keeps them all.
TEST(ReportCharts, IndexChartsShowTheLatestTwoYears) {
  std::vector<MonthFigures> months;
  for (int i = 0; i < 36; ++i) {
    MonthFigures figures;
    figures.year = 2024 + i / 12;
    figures.month = i % 12 + 1;
    figures[MonthFigure::kRain] = 20;
    months.push_back(figures);
  }
  const std::string page = compose_index_page(months, {}, "1");
  const std::string charts = page.substr(page.find("<h2>Mois par mois"));
  EXPECT_NE(charts.find("Les 24 derniers mois"), std::string::npos);
  const std::string rain = svg_month_chart(
      std::vector<MonthFigures>(months.end() - 24, months.end()),
      kMonthCharts[1]);
  EXPECT_NE(charts.find(rain), std::string::npos);
  EXPECT_EQ(matches(rain, ">(20[0-9]{2})</text>"),
            (std::vector<std::string>{"2025", "2026"}));
  // At 11 pixels' text or more, it is no wider than the page's 1036.
  const std::vector<std::string> min_width =
      matches(rain, "min-width:([0-9]+)px");
  ASSERT_EQ(min_width.size(), 1u);
  EXPECT_LE(std::stoi(min_width[0]), 1036);
  EXPECT_EQ(page.find("2024-01.html\">"), page.rfind("2024-01.html\">"));
  EXPECT_NE(page.find("WLL_2024-01.html"), std::string::npos);
}

}  // namespace
}  // namespace ventrelle::report
