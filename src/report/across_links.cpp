/*
 * Builds the navigation line as HTML: a std::set holds the years, so twelve months of one year
 * give one link and the links run from the earliest year whatever the order of `months`.
 */
#include "report/across_links.h"

#include <set>

#include "format/cell_text.h"
#include "report/climate_text.h"

namespace ventrelle::report {

std::string across_months_links(const std::vector<MonthFigures>& months) {
  if (months.empty()) return {};
  std::set<int> years;
  for (const MonthFigures& month : months) years.insert(month.year);
  std::string out = "<nav class=\"years\"><p>Années :";
  for (const int year : years) {
    out += " <a href=\"" + year_page_name(year) + "\">" + integer_text(year) +
           "</a>";
  }
  out += std::string(" · <a href=\"") + kRecordsPageName +
         "\">Records</a></p></nav>\n";
  return out;
}

}  // namespace ventrelle::report
