// The records page, "WLL_records.html": the records over every kept month,
// all time and for each calendar month, each linked to its month's page.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "report/climate/climate.h"
#include "report/pages/climate_text.h"
#include "report/read/station_file.h"

namespace ventrelle::report {

std::string compose_records_page(std::span<const MonthClimate> months,
                                 std::optional<YearMonth> in_progress,
                                 const std::string& version,
                                 const Station& station = {});

}  // namespace ventrelle::report
