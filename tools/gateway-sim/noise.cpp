/*
 * Hashes a stream and an index into a repeatable fraction, and blends the fractions at two
 * neighbouring period boundaries into a smooth curve, keeping nothing between calls.
 */
#include "noise.h"

#include <cmath>

namespace gateway_sim {

namespace {

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

double noise(Stream stream, std::int64_t index) {
  const std::uint64_t bits =
      mix(mix(stream) ^ static_cast<std::uint64_t>(index));
  // The top 53 bits divided by 2 to the 53rd fit a double exactly, so the result never rounds up
  // to 1.
  return static_cast<double>(bits >> 11) / 9007199254740992.0;
}

double wander(Stream stream, std::int64_t ts, double period) {
  const double x = static_cast<double>(ts) / period;
  const double cell = std::floor(x);
  const double f = x - cell;
  const double s = f * f * (3 - 2 * f);
  const auto i = static_cast<std::int64_t>(cell);
  const double a = 2 * noise(stream, i) - 1;
  const double b = 2 * noise(stream, i + 1) - 1;
  return a + (b - a) * s;
}

}  // namespace gateway_sim
