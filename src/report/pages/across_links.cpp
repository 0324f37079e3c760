/*
 * Names the year pages and writes the navigation line from the distinct years of the months it is
 * given.
 */
#include "report/pages/across_links.h"

#include <set>

#include "format/cell_text.h"

namespace ventrelle::report {

std::string year_page_name(int year) {
  std::string digits = integer_text(year);
  // Years below 1000 are padded: 987 gives WLL_0987.html.
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "WLL_" + digits + ".html";
}

std::string across_months_links(const std::vector<MonthFigures>& months) {
  if (months.empty()) return {};
  std::set<int> years;
  // The set drops repeats and sorts, so the links run from the oldest year.
  for (const MonthFigures& month : months) years.insert(month.year);
  std::string out = "<nav class=\"years\"><p>Années :";
  for (const int year : years) {
    out += " <a href=\"" + year_page_name(year) + "\">" + integer_text(year) +
           "</a>";
  }
  out += std::string(" · <a href=\"") + kRecordsFileName +
         "\">Records</a> · <a href=\"" + kQualityFileName +
         "\">Contrôle de qualité</a></p></nav>\n";
  return out;
}

}  // namespace ventrelle::report
