// The gateway's timestamp as French legal time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ventrelle {

struct DateTimeSeparators {
  char date = '/';
  char time = ':';
};

// Whether winter time (UTC+1) applies on the given calendar date: November to
// February, March before its last Sunday, and October from its last Sunday.
bool HEUREHIVER(unsigned JOUR, unsigned MOIS, std::int64_t AN);

// "dd/mm/yyyy hh:mm:ss" (with the given separators) of the French legal time
// of `TS`, seconds since 1970-01-01 00:00 UTC. Summer time runs from 01:00 UTC
// on the last Sunday of March to 01:00 UTC on the last Sunday of October.
// A local date outside years 1 to 9999 fails with a DocumentError.
std::string TS_TO_DATEHEURE(std::int64_t TS, DateTimeSeparators separators);

inline constexpr std::int64_t kSecondsPerDay = 86400;
inline constexpr std::int64_t kWinterOffset = 3600;  // UTC+1
inline constexpr std::int64_t kSummerOffset = 7200;  // UTC+2

// How many seconds French legal time is ahead of UTC at `TS`: kWinterOffset
// in winter, kSummerOffset in summer.
std::int64_t legal_time_offset(std::int64_t TS);

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1 to 12
  unsigned day;    // 1 to 31
};

// Proleptic Gregorian calendar, day 0 being 1970-01-01.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
CivilDate civil_from_days(std::int64_t days);

int days_in_month(std::int64_t year, unsigned month);

// 0 for Sunday to 6 for Saturday.
std::int64_t weekday(unsigned day, unsigned month, std::int64_t year);

// A local date and time as seconds since 1970-01-01 00:00 of the same clock.
std::int64_t wall_seconds(std::int64_t day, int hour, int minute);

// The offset of legal time all through the local day `day` (days since
// 1970-01-01), or 0 on the days the clocks change.
std::int64_t offset_all_day(std::int64_t day);

// Whether the local time `wall` is in the hour written twice in autumn, once
// in summer time and once in winter time.
bool is_written_twice(std::int64_t wall);

// The offset of legal time at the local time `wall` of a day the clocks
// change. The hour written twice in autumn is taken as its first pass
// (summer time) unless `previous`, the moment of the reading before, is
// already past it.
std::int64_t offset_at_wall_time(std::int64_t wall,
                                 std::optional<std::int64_t> previous);

// UTC of local midnight at the start of a calendar day.
std::int64_t local_midnight(std::int64_t year, unsigned month, unsigned day);

// The UTC calendar date of `TS` as "ddmmyy".
std::string utc_date_ddmmyy(std::int64_t TS);

}  // namespace ventrelle
