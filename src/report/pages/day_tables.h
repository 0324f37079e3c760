// The page's tables: the figures of each day and the latest observation.
#pragma once

#include <string>

#include "report/month/month_summary.h"

namespace ventrelle::report {

// The daily table of an outdoor suite: its own quantities that have day
// columns and, of the other record types, those of their first block.
std::string daily_table(const MonthSummary& summary, const BlockSeries& suite,
                        DayRange days);

// Each column of the latest observation, with its block, title and unit.
std::string latest_table(const MonthSummary& summary);

}  // namespace ventrelle::report
