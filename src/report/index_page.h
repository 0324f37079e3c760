// The index page of the months.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/month_summary.h"

namespace ventrelle::report {

// The index of `months` (in any order): a table of their figures, linked to
// their pages, and with two months or more the charts of kMonthCharts.
std::string compose_index_page(std::vector<MonthFigures> months,
                               std::string_view version);

}  // namespace ventrelle::report
