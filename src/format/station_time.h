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

// The UTC calendar date of `TS` as "ddmmyy".
std::string utc_date_ddmmyy(std::int64_t TS);

}  // namespace ventrelle
