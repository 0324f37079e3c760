// The wind rose: readings of the mean wind by direction and speed class,
// drawn and told the same on every page.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "report/pages/chart_svg.h"
#include "report/pages/charts.h"
#include "report/text/text.h"

namespace ventrelle::report {

namespace {

// Sine by its series, evaluated by the compiler: the rose's corners are the
// same bytes whatever the platform's mathematics library.
constexpr double series_sine(double x) {
  // Each pass turns one odd power's term into the next: with n = 1, x becomes -x³/6, then n = 2
  // gives x⁵/120. The thirty terms are ample for arguments between -π and π, which is why
  // petal_edges brings its angles into that range first.
  double term = x;
  double sum = x;
  for (int n = 1; n < 30; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr double kPi = 3.14159265358979323846;
// Sectors lie 22.5 degrees apart and a petal spans 18, which leaves a gap of 4.5 degrees between
// neighbours.
constexpr double kHalfPetal = 9;  // degrees either side of a sector's middle

// A compass bearing, clockwise from north, as a unit vector. A point at radius r is x = centre + r
// * sin and y = centre - r * cos, the minus because y grows downwards in SVG.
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
      // Keeps the sine's argument short: sector 15's second edge, 346.5 degrees, becomes -13.5.
      if (degrees > 180) degrees -= 360;
      const double radians = degrees * kPi / 180;
      // The cosine is taken as the sine of 90 degrees less the angle. For an edge at -171 that is
      // 261 degrees, past 180, so a full turn comes off below and the series gets -99.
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

constexpr int kSize = 400;
constexpr double kCentre = 200;
// The outermost ring. The grid's axes are written out as 52 and 348, which is 200 less and plus
// this radius, and the circles as centred on 200, so those literals must change along with these
// constants.
constexpr double kRadius = 148;
constexpr double kNameRadius = 172;
// Calm has no direction: a disc in the middle, the petals outside it.
constexpr double kCalmRadius = 30;

// Percent of the rose's readings.
double share(std::uint64_t count, const RoseCounts& rose) {
  // A rose without readings divides by 1 instead of 0, so that its counts of zero come out as 0 %.
  return static_cast<double>(count) * 100.0 /
         static_cast<double>(std::max<std::uint64_t>(rose.total, 1));
}

// Zero means that no sector holds a reading. svg_wind_rose then leaves out the rings and
// rose_figure adds the sentence about no wind.
std::uint64_t largest_sector(const RoseCounts& rose) {
  std::uint64_t largest = 0;
  for (std::size_t k = 0; k < kSectors; ++k) {
    largest = std::max(largest, rose.in_sector(k));
  }
  return largest;
}

// The rings of shares (none when every reading is calm), the axes and the
// sixteen names around the rose, the four cardinal ones stronger.
void draw_rose_grid(std::string& out, const std::optional<Ticks>& rings,
                    double scale) {
  out += "<g class=\"grid\">";
  if (rings) {
    // Rounded, not truncated: the quotient of two doubles may fall just under a whole number, and
    // the outermost ring would be lost.
    const int steps = static_cast<int>(std::lround(rings->high / rings->step));
    // Starts at 1 because the ring for 0 % is the edge of the calm disc.
    for (int i = 1; i <= steps; ++i) {
      const double ring = i * rings->step;
      const double radius = kCalmRadius + ring * scale;
      out += "<circle cx=\"200\" cy=\"200\" r=\"" + coordinate(radius) + "\"/>";
      out += "<text x=\"" + coordinate(kCentre + 3) + "\" y=\"" +
             coordinate(kCentre - radius - 2) + "\">" +
             french(ring, rings->decimals) + " %</text>";
    }
  }
  out +=
      "<line x1=\"200\" y1=\"52\" x2=\"200\" y2=\"348\"/>"
      "<line x1=\"52\" y1=\"200\" x2=\"348\" y2=\"200\"/>";
  for (std::size_t k = 0; k < kSectors; ++k) {
    const Corner& a = kPetalEdges[k][0];
    const Corner& b = kPetalEdges[k][1];
    // The mean of the two edges points to the sector's middle but is shorter than 1, about 0.988,
    // so the name's position is divided by its length to put all names on one circle.
    const double sine = (a.sin + b.sin) / 2;
    const double cosine = (a.cos + b.cos) / 2;
    const double norm = std::sqrt(sine * sine + cosine * cosine);
    // Sectors 0, 4, 8 and 12 are the multiples of 90 degrees. The 5 added to y lowers the
    // baseline, so that the text sits around its point and not above it.
    out += std::string("<text class=\"") + (k % 4 == 0 ? "compass" : "point") +
           "\" x=\"" + coordinate(kCentre + kNameRadius * sine / norm) +
           "\" y=\"" + coordinate(kCentre - kNameRadius * cosine / norm + 5) +
           "\" text-anchor=\"middle\">" + sector_name(k) + "</text>";
  }
  out += "</g>";
}

// Each sector's petals, one per class outwards, with their tips.
void draw_petals(std::string& out, const RoseCounts& rose, double scale) {
  for (std::size_t k = 0; k < kSectors; ++k) {
    // Classes are stacked outwards from the disc, so a petal's full length beyond it is the
    // sector's whole share.
    double inner = kCalmRadius;
    const std::uint64_t sector_total = rose.in_sector(k);
    for (std::size_t c = 0; c < kRoseClasses; ++c) {
      const std::uint64_t count = rose.counts[k][c];
      // An empty class adds no polygon and leaves `inner` alone, so the next class follows on
      // without a gap.
      if (count == 0) continue;
      // The thickness follows the share on the scale of the rings. With a top ring of 20 %, the
      // scale is 118 / 20 = 5.9 units per percent, and a class of 5 % is 29.5 units thick.
      const double outer = inner + share(count, rose) * scale;
      const Corner& a = kPetalEdges[k][0];
      const Corner& b = kPetalEdges[k][1];
      out += std::string("<polygon class=\"petal ") + kWindClasses[c].colour +
             "\" points=\"";
      // The corners go round the outline: outer edge from a to b, then inner edge back from b to
      // a. Another order would make the sides cross.
      out += coordinate(kCentre + outer * a.sin) + ',' +
             coordinate(kCentre - outer * a.cos) + ' ';
      out += coordinate(kCentre + outer * b.sin) + ',' +
             coordinate(kCentre - outer * b.cos) + ' ';
      out += coordinate(kCentre + inner * b.sin) + ',' +
             coordinate(kCentre - inner * b.cos) + ' ';
      out += coordinate(kCentre + inner * a.sin) + ',' +
             coordinate(kCentre - inner * a.cos) + "\"><title>";
      out += escaped(
          std::string(sector_name(k)) + ", " + kWindClasses[c].label + " : " +
          french(share(count, rose), 1) + " % (" +
          french(share(sector_total, rose), 1) + " % du temps au total)");
      out += "</title></polygon>";
      inner = outer;
    }
  }
}

// The disc keeps the same size whatever the share of calm; only the text and the tooltip tell the
// figure.
void draw_calm(std::string& out, const RoseCounts& rose) {
  out += "<g class=\"calm\"><circle cx=\"200\" cy=\"200\" r=\"" +
         coordinate(kCalmRadius) + "\"><title>Calme (" + kCalmLabel +
         ") : " + french(share(rose.calm, rose), 1) +
         " % du temps</title></circle><text x=\"200\" y=\"196\" "
         "text-anchor=\"middle\">calme</text><text x=\"200\" y=\"212\" "
         "text-anchor=\"middle\">" +
         french(share(rose.calm, rose), 1) + " %</text></g>";
}

// What a rose without any wind says, under it and to a screen reader.
std::string no_wind() {
  // The leading space lets the sentence follow another one directly, as it does in both places
  // that use it.
  return std::string(" Aucun vent : tous les relevés sont calmes (") +
         kCalmLabel + ").";
}

std::string description(const RoseCounts& rose) {
  std::size_t best = 0;
  std::uint64_t best_count = 0;
  for (std::size_t k = 0; k < kSectors; ++k) {
    const std::uint64_t sum = rose.in_sector(k);
    // Strictly greater, so that of several equal sectors the first is named, and a rose without
    // wind leaves best_count at zero for the test below.
    if (sum > best_count) {
      best = k;
      best_count = sum;
    }
  }
  std::string text =
      "Fréquence des directions du vent moyen par classe de vitesse, sur " +
      plural(rose.total, "relevé", "relevés") + ".";
  if (best_count > 0) {
    text += std::string(" Direction la plus fréquente : ") + sector_name(best) +
            " (" + french(share(best_count, rose), 1) + " %).";
  } else {
    text += no_wind();
  }
  return text + " Calme : " + french(share(rose.calm, rose), 1) + " %.";
}

}  // namespace

std::string svg_wind_rose(const RoseChart& chart) {
  // The chart must point to a rose: the pointer is followed without a test.
  const RoseCounts& rose = *chart.rose;
  std::string out;
  out.reserve(16384);
  open_svg(out, chart.id, chart.title, chart.description, kSize, kSize);
  const std::uint64_t largest = largest_sector(rose);
  std::optional<Ticks> rings;
  double scale = 0;
  if (largest > 0) {
    rings = ticks_for(0, share(largest, rose), true);
    // The scale comes from the top tick and not from the largest share, so the last ring falls
    // exactly on kRadius. Without wind there are no ticks to divide by, and the scale stays 0.
    scale = (kRadius - kCalmRadius) / rings->high;
  }
  // SVG paints in document order: the petals cover the rings, and the calm disc comes last, over
  // both.
  draw_rose_grid(out, rings, scale);
  draw_petals(out, rose, scale);
  draw_calm(out, rose);
  out += "</svg>";
  return out;
}

std::string rose_figure(const std::string& id, const std::string& title,
                        const RoseCounts& rose) {
  // The chart holds the address of the caller's rose, which is enough because it is used only
  // within this call.
  const RoseChart chart{id, title, description(rose), &rose};
  std::string out = "<figure class=\"rose\"><figcaption class=\"title\">" +
                    escaped(title) + "</figcaption>" + svg_wind_rose(chart) +
                    "<figcaption><ul class=\"classes\"><li><span "
                    "class=\"swatch calm\"></span>calme : " +
                    kCalmLabel + "</li>";
  for (const WindClass& row : kWindClasses) {
    out += std::string("<li><span class=\"swatch ") + row.colour +
           "\"></span>" + row.label + "</li>";
  }
  out +=
      "</ul><p>Vent moyen ; une vitesse égale à une limite compte dans la "
      "classe du dessus. Calme : " +
      french(share(rose.calm, rose), 1) + " % du temps." +
      (largest_sector(rose) == 0 ? no_wind() : "") +
      "</p><p>Part du temps par direction :</p><ul class=\"sectors\">";
  // Every sector is listed, those at 0 % too, so the shares can be read without the drawing or its
  // tooltips.
  for (std::size_t k = 0; k < kSectors; ++k) {
    out += std::string("<li><b>") + sector_name(k) + "</b> " +
           french(share(rose.in_sector(k), rose), 1) + " %</li>";
  }
  return out + "</ul></figcaption></figure>";
}

}  // namespace ventrelle::report
