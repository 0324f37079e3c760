// The station's calendar: it keeps French legal time, UTC+1 in winter and
// UTC+2 from 01:00 UTC on the last Sunday of March to 01:00 UTC on the last
// Sunday of October, and its rain counters start at its local midnights.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gateway_sim {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

std::int64_t floor_div(std::int64_t a, std::int64_t b);

// Seconds that the station's clock is ahead of UTC at `ts`.
std::int64_t legal_offset(std::int64_t ts);

// Days since 1970-01-01 of the station's calendar date at `ts`.
std::int64_t local_day(std::int64_t ts);

// The station's local midnight of the day, of the first of the month and of
// the first of January holding `ts`, as Unix timestamps.
struct CounterStarts {
  std::int64_t day;
  std::int64_t month;
  std::int64_t year;
};

CounterStarts counter_starts(std::int64_t ts);

// Unix seconds of "2026-12-19T00:00" or "2026-12-19T00:00:30" (station time;
// at the autumn change its first pass), the same followed by "Z" (UTC) or by
// an offset such as "+01:00", or of a plain count of seconds since 1970;
// nothing for any other text or a moment outside the years 1970 to 9999.
std::optional<std::int64_t> parse_moment(std::string_view text);

}  // namespace gateway_sim
