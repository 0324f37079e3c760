#include "report/text/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

#include "format/cell_text.h"
#include "format/station_time.h"

namespace ventrelle::report {

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// The digits of `magnitude`, its last `decimals` after `point`, written from
// its last digit in one buffer: charts write thousands.
// Writes the digits so that they end at `end`; gives where they start.
char* write_decimal(char* end, bool negative, std::uint64_t magnitude,
                    int decimals, char point) {
  char* p = end;
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (decimals > 0) *--p = point;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  return p;
}

std::string decimal_text(bool negative, std::uint64_t magnitude, int decimals,
                         char point) {
  char text[24];
  char* const end = text + sizeof text;
  return std::string(write_decimal(end, negative, magnitude, decimals, point),
                     end);
}

std::string decimal_text(std::int64_t scaled, int decimals, char point) {
  return decimal_text(scaled < 0,
                      scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled)
                                 : static_cast<std::uint64_t>(scaled),
                      decimals, point);
}

}  // namespace

Tenths tenths_of(double reading) { return {std::llround(reading * 10), 1}; }

std::int64_t rounded_tenths(Tenths value) {
  const std::int64_t magnitude =
      value.numerator < 0 ? -value.numerator : value.numerator;
  const std::int64_t whole = magnitude / value.denominator;
  const std::int64_t rest = magnitude % value.denominator;
  const std::int64_t rounded = whole + (2 * rest >= value.denominator);
  return value.numerator < 0 ? -rounded : rounded;
}

double value_of(Tenths value) {
  return static_cast<double>(value.numerator) /
         static_cast<double>(value.denominator) / 10;
}

std::string french(Tenths value) {
  return decimal_text(rounded_tenths(value), 1, ',');
}

std::string with_unit(Tenths value, const std::string& unit) {
  if (unit.empty()) return french(value);
  return french(value) + kNoBreakSpace + unit;
}

void append_fixed(std::string& out, double value, int decimals, char point) {
  static constexpr double kScale[] = {1, 10, 100, 1000, 1e4, 1e5, 1e6, 1e7};
  if (!std::isfinite(value)) {
    out += '?';
    return;
  }
  const double scaled_value = value * kScale[decimals];
  if (!(std::fabs(scaled_value) < 0x1p62)) {
    // Beyond what an integer holds: every such double is a whole number,
    // written exactly, in full.
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value,
                                            std::chars_format::fixed, decimals);
    const std::size_t from = out.size();
    out.append(text, end);
    if (const std::size_t at = out.find('.', from); at != std::string::npos) {
      out[at] = point;
    }
    return;
  }
  const std::int64_t scaled = std::llround(scaled_value);
  char text[24];
  char* const end = text + sizeof text;
  out.append(write_decimal(end, scaled < 0,
                           scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled)
                                      : static_cast<std::uint64_t>(scaled),
                           decimals, point),
             end);
}

std::string fixed(double value, int decimals, char point) {
  std::string out;
  append_fixed(out, value, decimals, point);
  return out;
}

const char* month_name(int month) {
  static constexpr const char* kNames[] = {
      "janvier", "février", "mars",      "avril",   "mai",      "juin",
      "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : "?";
}

const char* month_abbreviation(int month) {
  static constexpr const char* kNames[] = {"janv.", "févr.", "mars",  "avr.",
                                           "mai",   "juin",  "juil.", "août",
                                           "sept.", "oct.",  "nov.",  "déc."};
  return month >= 1 && month <= 12 ? kNames[month - 1] : "?";
}

const char* weekday_abbreviation(std::int64_t weekday) {
  static constexpr const char* kNames[] = {"dim.", "lun.", "mar.", "mer.",
                                           "jeu.", "ven.", "sam."};
  return weekday >= 0 && weekday <= 6 ? kNames[weekday] : "?";
}

std::string with_unit(double value, int decimals, const std::string& unit) {
  if (unit.empty()) return french(value, decimals);
  return french(value, decimals) + kNoBreakSpace + unit;
}

std::string count_text(std::uint64_t count) {
  const std::string digits = decimal_text(false, count, 0, '.');
  if (digits.size() < 5) return digits;
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += kNarrowNoBreakSpace;
    out += digits[i];
  }
  return out;
}

std::string share_text(double share) {
  const double percent = std::floor(std::clamp(share, 0.0, 1.0) * 100.0);
  const std::string shown =
      percent < 1 ? "moins de 1"
                  : integer_text(static_cast<std::int64_t>(percent));
  return shown + kNoBreakSpace + "%";
}

std::string plural(std::uint64_t count, const char* one, const char* many) {
  // French takes the singular for none as for one: "0 jour".
  return count_text(count) + ' ' + (count <= 1 ? one : many);
}

std::string wind_from(std::size_t sector) {
  static constexpr const char* kNames[] = {
      "du nord", "du nord-nord-est",   "du nord-est",   "d'est-nord-est",
      "d'est",   "d'est-sud-est",      "du sud-est",    "du sud-sud-est",
      "du sud",  "du sud-sud-ouest",   "du sud-ouest",  "d'ouest-sud-ouest",
      "d'ouest", "d'ouest-nord-ouest", "du nord-ouest", "du nord-nord-ouest"};
  return sector < std::size(kNames) ? kNames[sector] : "?";
}

std::string month_and_year(int year, int month) {
  return std::string(month_name(month)) + ' ' + integer_text(year);
}

std::string date_time_text(std::int64_t instant) {
  return TS_TO_DATEHEURE(instant, {'/', ':'}).substr(0, 16);
}

std::string day_and_time(std::int64_t instant) {
  const std::string text = date_time_text(instant);
  return text.substr(0, 5) + " à " + text.substr(11, 5);
}

std::string day_text(std::int64_t instant) {
  return date_time_text(instant).substr(0, 5);
}

std::string day_of_month(int day) {
  return day == 1 ? "1er" : std::to_string(day);
}

std::string time_text(std::int64_t instant) {
  return date_time_text(instant).substr(11, 5);
}

std::string duration_text(std::int64_t seconds) {
  const std::int64_t minutes = (seconds + 30) / 60;
  const std::int64_t days = minutes / 1440;
  const std::int64_t hours = minutes / 60 % 24;
  const std::int64_t rest = minutes % 60;
  std::string out;
  if (days > 0) out += integer_text(days) + " j";
  if (hours > 0) {
    if (!out.empty()) out += ' ';
    out += integer_text(hours) + " h";
  }
  // Beyond a day the minutes say nothing.
  if (rest > 0 && days == 0) {
    if (!out.empty()) out += ' ';
    out += integer_text(rest) + " min";
  }
  return out.empty() ? "0 min" : out;
}

}  // namespace ventrelle::report
