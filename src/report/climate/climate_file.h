// The climate of the months as kept between runs: a small text of its own,
// independent of the locale, written and read back exactly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/climate/climate.h"

namespace ventrelle::report {

// The text kept of the months, independent of the locale:
//   month 2026-07 source=SIZE:NANOSECONDS days=N [edits=D]
// then N lines, one a day:
//   day 14 hours=24/24 without=T,R,G,P,S tn=V@T tx=V@T mean=V rain=V
//       gust=V@T[@SECTOR] solar=V pmin=V@T pmax=V@T
// "without" (the hours covered lacking each quantity, in DayQuantity's
// order) only when one is not 0, each reading only when there is one, in
// this order; numbers in their
// shortest form that reads back as the same double. The days are written as
// `plausible` leaves them, days out of the month or out of order left out.
// Then, when the month has a rose whose counts add up to its total, marked
// by " rose" at the end of the month line:
//   rose calm=C total=T
// and 16 lines, one a sector from the north: "sector S C1 C2 C3 C4 C5".
std::string compose_climate_lines(const MonthClimate& month);

// Limits on what is read back, whoever wrote it.
inline constexpr std::size_t kMaxClimateLine = 512;  // bytes
inline constexpr std::size_t kMaxClimateMonths = 12 * 200;

// The months of a text of concatenated `compose_climate_lines`, by month.
// A month whose lines are not exactly as written (a field unknown, out of
// order or out of range, a number that is not finite, an instant outside its
// day, a day out of order, fewer or more day lines than it says, a rose
// whose counts do not add up, a line longer than kMaxClimateLine or not
// ended) is left out, as is a month that
// appears twice: its monthly file is then read again. Lines before a month
// line are passed over, and so are months beyond kMaxClimateMonths.
std::vector<MonthClimate> parse_climate_lines(std::string_view text);

}  // namespace ventrelle::report
