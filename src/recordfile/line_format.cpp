/*
 * Splits a monthly file's line into cells, and turns a month into a file name and back.
 * split_cells skips the fixed-width label column and cuts at each ';', eight bytes at a time where
 * byte order allows. month_of_file_name accepts only the exact shape that monthly_file_name gives
 * a four-digit year, and narrows it to real months from 1970 on.
 */
#include "recordfile/line_format.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace ventrelle {

namespace {

constexpr std::string_view kPrefix = "WLL_";
constexpr std::string_view kExtension = ".txt";

void append_two_digits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

// The cells are views into line, so its bytes must outlive them. A false result can still leave
// cells filled, with those found before the limit or despite a missing label end.
bool split_cells(std::string_view line, std::vector<std::string_view>& cells,
                 std::size_t limit) {
  cells.clear();
  if (line.size() <= kLabelWidth) return false;
  const bool labelled = line[kLabelWidth] == kCellEnd;
  const char* const end = line.data() + line.size();
  const char* cell = line.data() + kLabelWidth + 1;
  const char* p = cell;
  auto take = [&](const char* cell_end) {
    if (cells.size() == limit) return false;
    cells.emplace_back(cell, static_cast<std::size_t>(cell_end - cell));
    cell = cell_end + 1;
    return true;
  };
  // Every ';' of eight bytes at once, where the bytes of a word are in memory
  // order of significance: a line holds a hundred short cells.
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7F;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    constexpr std::uint64_t kSemicolons = 0x0101010101010101 * kCellEnd;
    for (; end - p >= 8; p += 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      // The XOR turns a ';' into a zero byte. Zero plus 0x7F leaves the high bit clear, which the
      // inversion then sets; any other byte has that bit set by the sum or by x itself.
      const std::uint64_t x = word ^ kSemicolons;
      // A byte's high bit is set where its byte of x is zero, and only
      // there: no sum carries over into the next byte.
      std::uint64_t found = ~(((x & kLows) + kLows) | x) & kHighs;
      // The lowest set bit is the earliest ';', which keeps the cells in order: bit 23 gives 23 >>
      // 3 = 2, the word's third byte. Each round clears that bit.
      for (; found != 0; found &= found - 1) {
        if (!take(p + (std::countr_zero(found) >> 3))) return false;
      }
    }
  }
  // Takes the fewer than eight bytes left over, or all the cells where the word loop does not
  // apply.
  for (; p < end; ++p) {
    if (*p == kCellEnd && !take(p)) return false;
  }
  return labelled && cell == end;
}

std::string month_stem(YearMonth month) {
  const int year = month.year;
  std::string stem(kPrefix);
  // Pads to four digits, so that 987 becomes 0987 and names sort by date as text.
  if (year >= 0 && year < 1000)
    stem += year < 10 ? "000" : year < 100 ? "00" : "0";
  stem += integer_text(year);
  stem += '-';
  append_two_digits(stem, month.month);
  return stem;
}

std::string monthly_file_name(YearMonth month) {
  return month_stem(month) + std::string(kExtension);
}

std::optional<YearMonth> month_of_file_name(std::string_view name) {
  // 4 + 7 + 4 = 15 bytes, the 7 being yyyy-mm. Checked first, the length keeps every index below
  // in range.
  const std::size_t size = kPrefix.size() + 7 + kExtension.size();
  if (name.size() != size || name.substr(0, kPrefix.size()) != kPrefix ||
      name[kPrefix.size() + 4] != '-' ||
      name.substr(size - kExtension.size()) != kExtension) {
    return std::nullopt;
  }
  int digits[6];
  // Offset 4 is the dash, already checked, so the digits skip it.
  const std::size_t at[6] = {0, 1, 2, 3, 5, 6};
  for (std::size_t i = 0; i < 6; ++i) {
    const char c = name[kPrefix.size() + at[i]];
    if (c < '0' || c > '9') return std::nullopt;
    digits[i] = c - '0';
  }
  const int year =
      digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int month = digits[4] * 10 + digits[5];
  if (year < 1970 || month < 1 || month > 12) return std::nullopt;
  return YearMonth{year, month};
}

}  // namespace ventrelle
