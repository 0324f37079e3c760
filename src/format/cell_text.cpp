#include "format/cell_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace ventrelle {

std::string COMPLCHAMP(std::string_view CH) {
  const std::string text(CH);
  switch (CH.size()) {
    case 0:
      return "      ";
    case 1:
      return "   " + text + "  ";
    case 2:
      return "  " + text + "  ";
    case 3:
      return " " + text + "  ";
    case 4:
      return " " + text + " ";
    case 5:
      return " " + text;
    default:
      return text;
  }
}

const char* NOMVENT(std::int32_t DIR) {
  struct Range {
    std::int32_t last;
    const char* name;
  };
  static constexpr std::array<Range, 17> kCompass = {{
      {11, "N"},
      {34, "NNE"},
      {56, "NE"},
      {79, "ENE"},
      {101, "E"},
      {124, "ESE"},
      {146, "SE"},
      {169, "SSE"},
      {191, "S"},
      {214, "SSO"},
      {236, "SO"},
      {259, "OSO"},
      {281, "O"},
      {304, "ONO"},
      {326, "NO"},
      {349, "NNO"},
      {360, "N"},
  }};
  if (DIR < 0) return "- -";
  for (const Range& range : kCompass) {
    if (DIR <= range.last) return range.name;
  }
  return "- -";
}

std::string one_decimal(double value) {
  if (std::isnan(value)) return "Nan";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";

  // The rounding is judged on the 17-significant-digit text, so it has to be
  // produced exactly and without any locale: "d.dddddddddddddddde+XX".
  std::array<char, 64> buffer{};
  const double magnitude = std::fabs(value);
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                    std::chars_format::scientific, 16);
  if (error != std::errc()) return "Nan";
  const std::string_view scientific(
      buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t e_position = scientific.find('e');
  std::string significand;
  for (char c : scientific.substr(0, e_position)) {
    if (c != '.') significand += c;
  }
  int exponent = 0;
  const std::string_view exponent_text = scientific.substr(e_position + 1);
  const char* exponent_begin = exponent_text.data();
  if (*exponent_begin == '+') ++exponent_begin;
  std::from_chars(exponent_begin, exponent_text.data() + exponent_text.size(),
                  exponent);

  // Fixed-point digits: `integer_digits` before the point, then at least the
  // tenths digit and the first dropped digit.
  std::string digits;
  std::size_t integer_digits = 1;
  if (exponent < 0) {
    digits.assign(static_cast<std::size_t>(-exponent), '0');
    digits += significand;
  } else {
    integer_digits = static_cast<std::size_t>(exponent) + 1;
    digits = significand;
  }
  if (digits.size() < integer_digits + 2)
    digits.resize(integer_digits + 2, '0');

  const bool round_up = digits[integer_digits + 1] >= '5';
  digits.resize(integer_digits + 1);
  if (round_up) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') {
      digits[--i] = '0';
    }
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      ++integer_digits;
    } else {
      ++digits[i - 1];
    }
  }

  std::size_t first = 0;
  while (first + 1 < integer_digits && digits[first] == '0') ++first;

  std::string text;
  if (value < 0) text += '-';
  text.append(digits, first, integer_digits - first);
  text += '.';
  text += digits[integer_digits];
  return text;
}

std::string integer_text(std::int64_t value) {
  std::array<char, 24> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace ventrelle
