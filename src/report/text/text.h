// Small texts of the pages: escaping and French number and date formats.
// Every number is formatted here, without the C library's locale-dependent
// functions, so that the pages are the same bytes on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ventrelle::report {

// The report's texts are written as UTF-8 and must reach the pages as such.
static_assert(sizeof("é") == 3 && static_cast<unsigned char>("é"[0]) == 0xC3,
              "the sources must be read and kept as UTF-8");

inline constexpr const char* kDash = "–";  // en dash: no value
inline constexpr const char* kNoBreakSpace = "\u00A0";
// Between groups of three digits: "44 640".
inline constexpr const char* kNarrowNoBreakSpace = "\u202F";

// `text` with &, <, >, " and ' written as character references.
std::string escaped(std::string_view text);

// A figure drawn from readings, exactly: `numerator / denominator` tenths.
// Readings are tenths, so a mean, a (Tn + Tx) / 2 or a sum of them is such a
// fraction; it is rounded once, where it is shown or compared as shown.
struct Tenths {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;  // above 0
  friend bool operator==(const Tenths&, const Tenths&) = default;
};

// A reading in whole tenths: 4.1 is 41.
Tenths tenths_of(double reading);

// To the nearest tenth, half away from zero: 83/2 tenths (4,15) is 42.
std::int64_t rounded_tenths(Tenths value);

// As a double, for what is drawn rather than written.
double value_of(Tenths value);

// `value` rounded to `decimals` (0 to 7) digits after the point, half away
// from zero; "-" only when the rounded value is below zero. Any finite
// double comes out in full, however large; infinities and NaN as "?".
std::string fixed(double value, int decimals, char point = '.');
// The same, appended to `out`: the charts write thousands of them.
void append_fixed(std::string& out, double value, int decimals,
                  char point = '.');

// The same with the French decimal comma: "-3,2".
inline std::string french(double value, int decimals) {
  return fixed(value, decimals, ',');
}

// A figure to its tenth, in French: "4,2", "-0,4", "394,5".
std::string french(Tenths value);

// `value` in French with its unit after a no-break space, if it has one.
std::string with_unit(double value, int decimals, const std::string& unit);
std::string with_unit(Tenths value, const std::string& unit);

// A count in French: its digits grouped by three from 10 000 on, "44 640";
// "1440" stays whole, as four-digit numbers are written.
std::string count_text(std::uint64_t count);

// A share from 0 to 1 as a percentage rounded down, so that nothing short of
// the whole reads "100 %": "partiel, 72 %". Below 1 % it is "moins de 1 %",
// never "0 %": a share is told of observations there are.
std::string share_text(double share);

// "1 relevé", "3 relevés", "44 640 relevés".
std::string plural(std::uint64_t count, const char* one, const char* many);

// Where a wind blows from, of a sector 0 (north) to 15 clockwise: "du nord",
// "d'ouest", "du sud-sud-ouest".
std::string wind_from(std::size_t sector);

// "décembre".
const char* month_name(int month);

// "déc.".
const char* month_abbreviation(int month);

// "lun.", of a weekday from 0 for Sunday to 6 for Saturday.
const char* weekday_abbreviation(std::int64_t weekday);

// "décembre 2026".
std::string month_and_year(int year, int month);

// "22/12/2026 05:50", "22/12 à 05:50" and "22/12" of a moment in UTC, in
// French legal time.
std::string date_time_text(std::int64_t instant);
std::string day_and_time(std::int64_t instant);
std::string day_text(std::int64_t instant);
// "05:50".
std::string time_text(std::int64_t instant);
// A day of the month as French writes it alone: "1er", "2", "31".
std::string day_of_month(int day);

// "3 h 20 min", "2 j 4 h", "45 min".
std::string duration_text(std::int64_t seconds);

}  // namespace ventrelle::report
