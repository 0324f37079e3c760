// The names of the pages across months and the links to them.
#pragma once

#include <string>
#include <vector>

#include "report/month/month_summary.h"

namespace ventrelle::report {

inline constexpr const char* kIndexFileName = "WLL_index.html";
inline constexpr const char* kRecordsFileName = "WLL_records.html";
inline constexpr const char* kQualityFileName = "WLL_qualite.html";

// "WLL_2026.html".
std::string year_page_name(int year);

// A line of links to the page of each year of `months` (in any order) and to
// the records and quality pages; nothing when there is no month.
std::string across_months_links(const std::vector<MonthFigures>& months);

}  // namespace ventrelle::report
