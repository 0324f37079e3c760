// A calendar month: what names a monthly file, keys what is kept of it and
// orders the months across pages.
#pragma once

#include <compare>

namespace ventrelle {

struct YearMonth {
  int year = 0;
  int month = 0;  // 1 to 12
  friend auto operator<=>(const YearMonth&, const YearMonth&) = default;
};

constexpr YearMonth month_before(YearMonth key) {
  return key.month == 1 ? YearMonth{key.year - 1, 12}
                        : YearMonth{key.year, key.month - 1};
}

}  // namespace ventrelle
