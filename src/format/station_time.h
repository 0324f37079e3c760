// The gateway's timestamp as French legal time.
#pragma once

#include <cstdint>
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

// How many seconds French legal time is ahead of UTC at `TS`: 3600 in winter,
// 7200 in summer.
std::int64_t legal_time_offset(std::int64_t TS);

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1 to 12
  unsigned day;    // 1 to 31
};

// Proleptic Gregorian calendar, day 0 being 1970-01-01.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
CivilDate civil_from_days(std::int64_t days);

// The UTC calendar date of `TS` as "ddmmyy".
std::string utc_date_ddmmyy(std::int64_t TS);

}  // namespace ventrelle
