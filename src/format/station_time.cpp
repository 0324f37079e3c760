#include "format/station_time.h"

#include "failure/failure.h"
#include "format/cell_text.h"

namespace ventrelle {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
  const std::int64_t r = a % b;
  return (r != 0 && (r < 0) != (b < 0)) ? r + b : r;
}

}  // namespace

// Proleptic Gregorian calendar, day 0 being 1970-01-01, as in H. Hinnant's
// "chrono-compatible low-level date algorithms".
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t m = month;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe =
      (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The weekdays repeat every 400 years, so the year is first brought near 2000
// to keep the day count small.
std::int64_t weekday(unsigned day, unsigned month, std::int64_t year) {
  const std::int64_t near_year = 2000 + floor_mod(year, 400);
  // 1970-01-01 was a Thursday.
  return floor_mod(days_from_civil(near_year, month, day) + 4, 7);
}

namespace {

void append_two_digits(std::string& text, std::int64_t value) {
  text += static_cast<char>('0' + value / 10);
  text += static_cast<char>('0' + value % 10);
}

std::string date_time_text(const CivilDate& date, std::int64_t second_of_day,
                           DateTimeSeparators separators) {
  std::string text;
  text.reserve(19);
  append_two_digits(text, date.day);
  text += separators.date;
  append_two_digits(text, date.month);
  text += separators.date;
  append_two_digits(text, date.year / 100);
  append_two_digits(text, date.year % 100);
  text += ' ';
  append_two_digits(text, second_of_day / 3600);
  text += separators.time;
  append_two_digits(text, second_of_day / 60 % 60);
  text += separators.time;
  append_two_digits(text, second_of_day % 60);
  return text;
}

}  // namespace

bool HEUREHIVER(unsigned JOUR, unsigned MOIS, std::int64_t AN) {
  bool HIV = MOIS <= 3 || MOIS >= 11;
  if (MOIS == 3 || MOIS == 10) {
    const std::int64_t NUM = weekday(JOUR, MOIS, AN);
    // The last Sunday of a 31-day month falls on the 25th or later.
    if (static_cast<std::int64_t>(JOUR) - 25 >= NUM) HIV = MOIS == 10;
  }
  return HIV;
}

std::int64_t legal_time_offset(std::int64_t TS) {
  const std::int64_t days = floor_div(TS, kSecondsPerDay);
  const std::int64_t second_of_day = floor_mod(TS, kSecondsPerDay);
  // The clocks change at 01:00 UTC, so the date one hour earlier decides.
  const CivilDate deciding_date =
      civil_from_days(second_of_day >= 3600 ? days : days - 1);
  return HEUREHIVER(deciding_date.day, deciding_date.month, deciding_date.year)
             ? kWinterOffset
             : kSummerOffset;
}

std::string TS_TO_DATEHEURE(std::int64_t TS, DateTimeSeparators separators) {
  // Days and seconds are kept apart so that no sum can overflow near the
  // limits of the 64-bit range.
  std::int64_t days = floor_div(TS, kSecondsPerDay);
  std::int64_t second_of_day = floor_mod(TS, kSecondsPerDay);
  second_of_day += legal_time_offset(TS);
  if (second_of_day >= kSecondsPerDay) {
    second_of_day -= kSecondsPerDay;
    ++days;
  }
  // The line takes the date and the time from fixed positions: a fifth
  // digit of the year would shift the time.
  const CivilDate date = civil_from_days(days);
  if (date.year < 1 || date.year > 9999) {
    throw DocumentError("Timestamp " + integer_text(TS) +
                        " is outside years 1 to 9999");
  }
  return date_time_text(date, second_of_day, separators);
}

int days_in_month(std::int64_t year, unsigned month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::int64_t wall_seconds(std::int64_t day, int hour, int minute) {
  return day * kSecondsPerDay + hour * 3600 + minute * 60;
}

std::int64_t offset_all_day(std::int64_t day) {
  // The offset can change once a day at most: the same at both ends of the
  // local day means the same all day.
  const std::int64_t at_start =
      legal_time_offset(day * kSecondsPerDay - kWinterOffset);
  const std::int64_t at_end = legal_time_offset(
      day * kSecondsPerDay + kSecondsPerDay - 1 - kSummerOffset);
  return at_start == at_end ? at_start : 0;
}

bool is_written_twice(std::int64_t wall) {
  return legal_time_offset(wall - kWinterOffset) == kWinterOffset &&
         legal_time_offset(wall - kSummerOffset) == kSummerOffset;
}

std::int64_t offset_at_wall_time(std::int64_t wall,
                                 std::optional<std::int64_t> previous) {
  const bool summer_fits =
      legal_time_offset(wall - kSummerOffset) == kSummerOffset;
  // A time that goes back into the hour written twice is its second pass,
  // an hour later.
  return summer_fits && (!is_written_twice(wall) || !previous ||
                         *previous <= wall - kSummerOffset)
             ? kSummerOffset
             : kWinterOffset;
}

std::int64_t local_midnight(std::int64_t year, unsigned month, unsigned day) {
  const std::int64_t wall = days_from_civil(year, month, day) * kSecondsPerDay;
  return legal_time_offset(wall - kSummerOffset) == kSummerOffset
             ? wall - kSummerOffset
             : wall - kWinterOffset;
}

std::string utc_date_ddmmyy(std::int64_t TS) {
  const CivilDate date = civil_from_days(floor_div(TS, kSecondsPerDay));
  std::string text;
  text.reserve(6);
  append_two_digits(text, date.day);
  append_two_digits(text, date.month);
  append_two_digits(text, floor_mod(date.year, 100));
  return text;
}

}  // namespace ventrelle
