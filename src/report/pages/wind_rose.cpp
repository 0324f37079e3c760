// The wind rose: the month's readings by direction and speed class, and
// the classes that fit the month's speeds.
#include <algorithm>
#include <array>
#include <cmath>

#include "report/pages/chart_svg.h"
#include "report/pages/charts.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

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

// Percent of `total`.
double share(std::uint64_t count, double total) {
  return static_cast<double>(count) * 100.0 / total;
}

}  // namespace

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

namespace {

constexpr int kSize = 400;
constexpr double kCentre = 200;
constexpr double kRadius = 148;
constexpr double kNameRadius = 172;

// Each sector's count by class, and the largest sector's count.
struct ClassCounts {
  std::array<std::array<std::uint64_t, kRoseClasses>, kSectors> counts{};
  std::uint64_t largest = 0;
};

ClassCounts class_counts(const WindRose& rose, const RoseClasses& classes) {
  ClassCounts out;
  for (std::size_t k = 0; k < kSectors; ++k) {
    std::uint64_t sum = 0;
    for (std::size_t v = 0; v < kRoseSpeeds; ++v) {
      std::size_t c = 0;
      while (c < classes.limits.size() &&
             static_cast<int>(v) >= classes.limits[c]) {
        ++c;
      }
      out.counts[k][c] += rose.counts[k][v];
      sum += rose.counts[k][v];
    }
    out.largest = std::max(out.largest, sum);
  }
  return out;
}

// The rings of shares, the axes and the sixteen names around the rose, the
// four cardinal ones stronger.
void draw_rose_grid(std::string& out, const Ticks& rings, double scale) {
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
}

// Each sector's petals, one per class outwards, with their tips.
void draw_petals(std::string& out, const ClassCounts& counted,
                 const RoseClasses& classes, double total, double scale) {
  for (std::size_t k = 0; k < kSectors; ++k) {
    double inner = 0;
    std::uint64_t sector_total = 0;
    for (const std::uint64_t count : counted.counts[k]) sector_total += count;
    for (std::size_t c = 0; c < kRoseClasses; ++c) {
      const std::uint64_t count = counted.counts[k][c];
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
}

}  // namespace

std::string svg_wind_rose(const RoseChart& chart) {
  const WindRose& rose = *chart.rose;
  const RoseClasses classes =
      chart.classes ? *chart.classes : rose_classes(rose);
  std::string out;
  out.reserve(16384);
  open_svg(out, chart.id, chart.title, chart.description, kSize, kSize);
  const ClassCounts counted = class_counts(rose, classes);
  const double total =
      static_cast<double>(std::max<std::uint64_t>(rose.total, 1));
  const double largest_share = share(counted.largest, total);
  const Ticks rings = ticks_for(0, std::max(largest_share, 1.0), true);
  const double scale = kRadius / rings.high;
  draw_rose_grid(out, rings, scale);
  draw_petals(out, counted, classes, total, scale);
  out += "</svg>";
  return out;
}

}  // namespace ventrelle::report
