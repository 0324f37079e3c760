// The index page of the months.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/month/month_summary.h"
#include "report/pages/front_page.h"
#include "report/read/station_file.h"

namespace ventrelle::report {

// A monthly file of the folder that this run could not read.
struct UnreadFile {
  std::string name;    // "WLL_2027-01.txt"
  std::string reason;  // in French: "pas d'en-tête au début du fichier"
};

// The front page: the weather now of `front`, when it has an observation,
// then the index of `months` (in any order), a table of their figures,
// linked to their pages, and with two months or more the charts of
// kMonthCharts; above them, each of `unread` named with its reason. With the
// weather now, the page reloads itself every kRefreshSeconds.
inline constexpr int kRefreshSeconds = 300;
// The charts of the months show the latest two years at most.
inline constexpr std::size_t kChartedMonths = 24;
std::string compose_index_page(std::vector<MonthFigures> months,
                               const std::vector<UnreadFile>& unread,
                               std::string_view version,
                               const FrontFacts& front = {},
                               const Station& station = {});

}  // namespace ventrelle::report
