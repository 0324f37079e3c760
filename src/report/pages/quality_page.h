// The quality page, "WLL_qualite.html": what the checks flagged in every
// kept month, newest first, each reading with its reason and the line of
// the corrections file that would keep it.
#pragma once

#include <span>
#include <string>

#include "report/climate/climate.h"
#include "report/read/station_file.h"

namespace ventrelle::report {

// `corrections` is the section on the user's corrections, already HTML:
// those applied and the lines that could not be; empty when there is none.
std::string compose_quality_page(std::span<const MonthClimate> months,
                                 const std::string& corrections,
                                 const std::string& version,
                                 const Station& station = {});

// The anchor of a month's part of the page: "m2025-01".
std::string quality_anchor(int year, int month);

}  // namespace ventrelle::report
