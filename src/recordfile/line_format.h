// The shape of a monthly file's lines and its name, which the recorder writes
// and the report reads: a 16-byte label column, then cells each ended by ';'.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/cell_text.h"
#include "format/year_month.h"

namespace ventrelle {

// The label column: the local date and time "dd/mm/yyyy hh:mm" on an
// observation line, dashes or titles on the header's.
inline constexpr std::size_t kLabelWidth = 16;
inline constexpr char kCellEnd = ';';

// The cell of a reading the record lacks or holds as null.
inline constexpr std::string_view kMissingCell = " ---- ";
inline constexpr std::string_view kMissingText = kMissingCell.substr(1, 4);

// The cell's text without the padding spaces around it.
inline std::string_view trimmed(std::string_view cell) {
  const char* begin = cell.data();
  const char* end = begin + cell.size();
  while (begin < end && *begin == ' ') ++begin;
  while (end > begin && end[-1] == ' ') --end;
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// Whether a cell's trimmed text holds no reading: the missing cell or a
// direction outside the compass.
inline bool is_missing_text(std::string_view text) {
  return text == kMissingText || text == kOffCompass;
}

// Whether a cell holds no reading: missing, off the compass, or blank.
inline bool is_missing(std::string_view cell) {
  const std::string_view text = trimmed(cell);
  return text.empty() || is_missing_text(text);
}

// Puts into `cells` (cleared first) the cells after the label column, each
// without its ';', and at most `limit` of them. Whether the line is whole:
// its label column is ended by ';', it has no more cells than `limit` and
// nothing after its last ';'.
bool split_cells(std::string_view line, std::vector<std::string_view>& cells,
                 std::size_t limit = static_cast<std::size_t>(-1));

// "WLL_2026-12": the name of a month's files without their extension.
std::string month_stem(YearMonth month);
// "WLL_2026-12.txt".
std::string monthly_file_name(YearMonth month);
// The month of a name "WLL_yyyy-mm.txt", from 1970 on.
std::optional<YearMonth> month_of_file_name(std::string_view name);

}  // namespace ventrelle
