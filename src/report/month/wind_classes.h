// The wind rose's calm and speed classes, the same on every page that draws
// a rose and in what is kept of each month, so that any two roses compare.
#pragma once

#include <cstddef>
#include <iterator>

#include "report/text/style.h"

namespace ventrelle::report {

// The gateway gives whole mph, so the anemometer's smallest reading that is
// not 0 is 1 mph, written 1.6 km/h: calm is the cups at rest.
inline constexpr double kCalmBelow = 1.6;
inline constexpr const char* kCalmLabel = "moins de 1,6\u00A0km/h";

struct WindClass {
  double from;  // km/h; a speed on the edge is in this class
  const char* label;
  const char* colour;  // its class on the page
};

// The Beaufort scale's steps in km/h, which a French amateur reads off any
// forecast: the mean wind of a site on land spreads over forces 1 to 4, and
// rarely blows at force 5 or more.
inline constexpr WindClass kWindClasses[] = {
    {kCalmBelow, "1,6 à 6\u00A0km/h (force\u00A01)", kRoseColours[0].name},
    {6, "6 à 12\u00A0km/h (force\u00A02)", kRoseColours[1].name},
    {12, "12 à 20\u00A0km/h (force\u00A03)", kRoseColours[2].name},
    {20, "20 à 29\u00A0km/h (force\u00A04)", kRoseColours[3].name},
    {29, "29\u00A0km/h et plus (force\u00A05 et plus)", kRoseColours[4].name},
};
inline constexpr std::size_t kRoseClasses = std::size(kWindClasses);
static_assert(std::size(kRoseColours) == kRoseClasses);

// The class of a speed of at least kCalmBelow.
constexpr std::size_t wind_class(double speed) {
  std::size_t c = 0;
  while (c + 1 < kRoseClasses && speed >= kWindClasses[c + 1].from) ++c;
  return c;
}

}  // namespace ventrelle::report
