// Repeatable noise: the same stream and index always give the same value, so
// the generated readings are a function of their time alone.
#pragma once

#include <cstdint>

namespace gateway_sim {

// One independent noise stream per quantity.
enum Stream : std::uint64_t {
  kTempWeather = 1,
  kTempShort,
  kHumidity,
  kCloud,
  kWindDay,
  kWind10,
  kWind2,
  kWind1,
  kWindLast,
  kGust2,
  kGust10,
  kDirPrevailing,
  kDir2,
  kDir1,
  kDirLast,
  kDirGust2,
  kDirGust10,
  kWetDay,
  kShowerHour,
  kShowerStart,
  kShowerLength,
  kShowerPeak,
  kTips,
  kPressureSlow,
  kPressureFast,
  kIndoorTemp,
  kIndoorHum,
};

// Uniform in [0, 1), fixed by the stream and the index.
double noise(Stream stream, std::int64_t index);

// In [-1, 1], changing smoothly over about `period` seconds.
double wander(Stream stream, std::int64_t ts, double period);

}  // namespace gateway_sim
