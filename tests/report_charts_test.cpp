#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/charts.h"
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

}  // namespace
}  // namespace ventrelle::report
