// The report's own file beside the monthly files, WLL_climat.txt: each
// month's climate with the length and change time of the monthly file it
// was drawn from, so that the pages across months are made without reading
// the months that have not changed. It starts with "rules N", the rules
// version that drew it, and ends with a check line, "check " and the digest
// of what precedes it in 16 hexadecimal digits: a file of other rules, or
// that a power cut tore, or that anyone else wrote or cut, has its months
// read again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/climate/climate.h"

namespace ventrelle::report {

inline constexpr const char* kClimateFileName = "WLL_climat.txt";

// Longer than the most months parse_climate_lines reads back, each with all
// its days and its rose: such a file is not the report's, and is made anew.
inline constexpr std::size_t kMaxClimateFile = 64 << 20;

struct KeptClimate {
  std::string bytes;                 // as read
  std::vector<MonthClimate> months;  // by month
};

// The file at `path` as parse_climate_lines reads it; no months kept when
// there is none, when its check line does not match, when it is of other
// rules than kRulesVersion, when it is longer than kMaxClimateFile or cannot
// be read (its months are then read again, and writing it names the
// failure). A month whose lines are not byte for byte those that
// compose_climate_lines writes of it ("59.90" for 59.9) is read again too.
KeptClimate read_kept_climate(const std::string& path);

// Writes `months` at `path` unless the file already holds these bytes;
// whether it wrote.
bool write_kept_climate(const std::string& path,
                        std::span<const MonthClimate> months,
                        std::string_view kept_bytes);

// The month still being recorded: the latest of `months` (by month), unless
// its last day has an observation in each of its hours, as only a month
// recorded to its end does.
std::optional<YearMonth> month_in_progress(
    std::span<const MonthClimate> months);

// A digest of a page section, to tell from a page's stamp whether the
// section it shows is still the one it would show.
std::uint64_t section_digest(std::string_view section);

}  // namespace ventrelle::report
