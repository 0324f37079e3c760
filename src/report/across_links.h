// The index's links to the pages across months.
#pragma once

#include <string>
#include <vector>

#include "report/month_summary.h"

namespace ventrelle::report {

// A line of links to the page of each year of `months` (in any order) and to
// the records page; nothing when there is no month.
std::string across_months_links(const std::vector<MonthFigures>& months);

}  // namespace ventrelle::report
