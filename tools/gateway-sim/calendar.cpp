/*
 * Converts between Unix seconds and the station's local time by date arithmetic alone, without the
 * system's time zone data. legal_offset decides between the two offsets from the change moments of
 * the year; local_day, counter_starts and from_local build on it. parse_moment eats its text from
 * the front through take_number and take, and what is left over decides how the time is read.
 */
#include "calendar.h"

#include <charconv>
#include <chrono>

namespace gateway_sim {

namespace {

using namespace std::chrono;

constexpr std::int64_t kMinute = 60;
// 9999-12-31T23:59:59Z
constexpr std::int64_t kLatestMoment = 253402300799;

std::int64_t seconds_of(sys_days day) {
  return static_cast<std::int64_t>(day.time_since_epoch().count()) * kDay;
}

// 01:00 UTC on the last Sunday of the month: when the clocks change.
std::int64_t change_moment(year y, month m) {
  return seconds_of(sys_days{y / m / Sunday[last]}) + kHour;
}

// The Unix time at which the station's clock reads `local` (seconds since
// 1970 of the station's calendar).
std::int64_t from_local(std::int64_t local) {
  // Summer time is tried first. At the autumn change 02:30 occurs twice and this picks the
  // earlier. In spring 02:30 does not exist: the winter offset is used, and the clock then reads
  // 03:30.
  const std::int64_t as_summer = local - 2 * kHour;
  return legal_offset(as_summer) == 2 * kHour ? as_summer : local - kHour;
}

// The number of `digits` digits at the start of `text`, moving past them.
std::optional<int> take_number(std::string_view& text, std::size_t digits) {
  int value = 0;
  if (text.size() < digits) return std::nullopt;
  for (std::size_t i = 0; i < digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  text.remove_prefix(digits);
  return value;
}

bool take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<std::int64_t> parse_unix_seconds(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || text.front() == '-' || error != std::errc() ||
      stop != end || value > kLatestMoment) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  // Division in C++ rounds toward zero: -1 / 86400 is 0, whereas the day before 1970 needs -1.
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t legal_offset(std::int64_t ts) {
  // The UTC year suffices: around New Year, where the station's year may differ, both years are in
  // winter time.
  const year y = year_month_day{sys_days{days{floor_div(ts, kDay)}}}.year();
  const bool summer =
      ts >= change_moment(y, March) && ts < change_moment(y, October);
  return summer ? 2 * kHour : kHour;
}

std::int64_t local_day(std::int64_t ts) {
  return floor_div(ts + legal_offset(ts), kDay);
}

CounterStarts counter_starts(std::int64_t ts) {
  // Each start gets its own offset: in July the day begins at 22:00 UTC, the year at 23:00 UTC.
  const sys_days today{days{local_day(ts)}};
  const year_month_day date{today};
  return {from_local(seconds_of(today)),
          from_local(seconds_of(sys_days{date.year() / date.month() / 1})),
          from_local(seconds_of(sys_days{date.year() / January / 1}))};
}

std::optional<std::int64_t> parse_moment(std::string_view text) {
  // Empty text also goes this way and is refused there. Digits alone count as seconds, so 2026 is
  // not a year.
  if (text.find_first_not_of("0123456789") == std::string_view::npos) {
    return parse_unix_seconds(text);
  }
  // A failed step leaves the text as it was and the next ones still run; the single test below
  // catches any of them.
  const auto y = take_number(text, 4);
  const bool dash1 = take(text, '-');
  const auto m = take_number(text, 2);
  const bool dash2 = take(text, '-');
  const auto d = take_number(text, 2);
  const bool t = take(text, 'T');
  const auto hh = take_number(text, 2);
  const bool colon = take(text, ':');
  const auto mm = take_number(text, 2);
  if (!y || !dash1 || !m || !dash2 || !d || !t || !hh || !colon || !mm) {
    return std::nullopt;
  }
  std::optional<int> ss = 0;
  if (take(text, ':')) ss = take_number(text, 2);
  const year_month_day date{year{*y}, month(static_cast<unsigned>(*m)),
                            day(static_cast<unsigned>(*d))};
  if (!ss || !date.ok() || *y < 1970 || *hh > 23 || *mm > 59 || *ss > 59) {
    return std::nullopt;
  }
  const std::int64_t local =
      seconds_of(sys_days{date}) + *hh * kHour + *mm * kMinute + *ss;

  std::int64_t moment = 0;
  if (text.empty()) {
    moment = from_local(local);
  } else if (text == "Z") {
    moment = local;
  } else {
    const bool ahead = take(text, '+');
    if (!ahead && !take(text, '-')) return std::nullopt;
    const auto oh = take_number(text, 2);
    const bool offset_colon = take(text, ':');
    const auto om = take_number(text, 2);
    if (!oh || !offset_colon || !om || !text.empty() || *oh > 14 || *om > 59) {
      return std::nullopt;
    }
    const std::int64_t offset = *oh * kHour + *om * kMinute;
    moment = ahead ? local - offset : local + offset;
  }
  // The year was checked on local time only: 1970-01-01T00:00 at the station is -3600 and is
  // refused here.
  if (moment < 0 || moment > kLatestMoment) return std::nullopt;
  return moment;
}

}  // namespace gateway_sim
