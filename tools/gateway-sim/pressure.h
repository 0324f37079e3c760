// Sea-level pressure: slow highs and lows a few days long, with a faster
// ripple. Rain comes mostly with the lows.
#pragma once

#include <cstdint>

#include "calendar.h"
#include "noise.h"

namespace gateway_sim {

inline double pressure_hpa(std::int64_t ts) {
  return 1015.5 + 11 * wander(kPressureSlow, ts, 3.5 * kDay) +
         3 * wander(kPressureFast, ts, 16 * kHour);
}

}  // namespace gateway_sim
