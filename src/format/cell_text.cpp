#include "format/cell_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace ventrelle {

void COMPLCHAMP(std::string& out, std::string_view CH) {
  // Spaces before and after the text, by its length in bytes.
  static constexpr std::array<std::array<std::size_t, 2>, 6> kPadding = {{
      {6, 0},
      {3, 2},
      {2, 2},
      {1, 2},
      {1, 1},
      {1, 0},
  }};
  if (CH.size() >= kPadding.size()) {
    out.append(CH);
    return;
  }
  const auto [before, after] = kPadding[CH.size()];
  out.append(before, ' ');
  out.append(CH);
  out.append(after, ' ');
}

std::string COMPLCHAMP(std::string_view CH) {
  std::string text;
  text.reserve(CH.size() < 6 ? 6 : CH.size());
  COMPLCHAMP(text, CH);
  return text;
}

namespace {

// Characters a terminal, an editor or a browser obeys rather than shows: the
// C1 controls (CSI, NEL, ...), the line and paragraph separators, and the
// bidirectional controls, which can make a cell read as another.
struct CodePointRange {
  char32_t first;
  char32_t last;
};
constexpr std::array<CodePointRange, 5> kControlCharacters = {{
    {0x80, 0x9F},
    {0x61C, 0x61C},
    {0x200E, 0x200F},
    {0x2028, 0x202E},
    {0x2066, 0x2069},
}};

// Characters that show nothing, or only a blank that reads as a plain space:
// the soft hyphen, the zero-width characters and joiners, the byte-order
// mark, the variation selectors, the invisible operators and fillers, and the
// spaces other than U+0020.
constexpr std::array<CodePointRange, 17> kInvisibleCharacters = {{
    {0xA0, 0xA0},
    {0xAD, 0xAD},
    {0x34F, 0x34F},
    {0x115F, 0x1160},
    {0x1680, 0x1680},
    {0x180B, 0x180F},
    {0x2000, 0x200D},
    {0x202F, 0x202F},
    {0x205F, 0x2064},
    {0x206A, 0x206F},
    {0x3000, 0x3000},
    {0x3164, 0x3164},
    {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0},
    {0xFFF9, 0xFFFB},
    {0xE0000, 0xE0FFF},
}};

// The length of the well-formed UTF-8 sequence at the start of `text` and
// its code point, or a length of 0.
std::size_t decode_utf8(std::string_view text, char32_t& code_point) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  code_point = value;
  return length;
}

}  // namespace

std::size_t control_character_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte < 0x20 || byte == 0x7F) return 1;
  char32_t code_point = 0;
  const std::size_t length = byte < 0x80 ? 0 : decode_utf8(text, code_point);
  if (length == 0) return 0;
  const bool control = std::any_of(
      kControlCharacters.begin(), kControlCharacters.end(),
      [code_point](const CodePointRange& range) {
        return code_point >= range.first && code_point <= range.last;
      });
  return control ? length : 0;
}

std::size_t utf8_character(std::string_view text, char32_t& code_point) {
  if (text.empty()) return 0;
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte < 0x80) {
    code_point = byte;
    return 1;
  }
  // decode_utf8 takes the sequences of the right shape; an overlong one, a
  // surrogate or one past U+10FFFF encodes no character.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t decoded = 0;
  const std::size_t length = decode_utf8(text, decoded);
  if (length == 0 || decoded < kLeast[length] ||
      (decoded >= 0xD800 && decoded <= 0xDFFF) || decoded > 0x10FFFF) {
    return 0;
  }
  code_point = decoded;
  return length;
}

std::size_t utf8_cut(std::string_view text, std::size_t most) {
  if (text.size() <= most) return text.size();
  std::size_t end = most;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return end;
}

std::size_t invisible_character_length(std::string_view text) {
  if (const std::size_t control = control_character_length(text)) {
    return control;
  }
  char32_t code_point = 0;
  const std::size_t length = utf8_character(text, code_point);
  if (length == 0) return 0;
  const bool invisible = std::any_of(
      kInvisibleCharacters.begin(), kInvisibleCharacters.end(),
      [code_point](const CodePointRange& range) {
        return code_point >= range.first && code_point <= range.last;
      });
  return invisible ? length : 0;
}

std::string string_reading_text(std::string_view reading) {
  const std::string_view kept = reading.substr(0, utf8_cut(reading, 64));
  std::string text;
  text.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size();) {
    // A whole control character becomes one space, as a control byte does.
    const std::size_t control = control_character_length(kept.substr(i));
    if (control != 0 || kept[i] == ';') {
      text += ' ';
      i += control != 0 ? control : 1;
    } else {
      text += kept[i++];
    }
  }
  return text;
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
  if (DIR < 0) return kOffCompass;
  for (const Range& range : kCompass) {
    if (DIR <= range.last) return range.name;
  }
  return kOffCompass;
}

std::string one_decimal(double value) {
  if (std::isnan(value)) return "Nan";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";

  // The rounding is judged on the 17-significant-digit text, so it has to be
  // produced exactly and without any locale: "d.dddddddddddddddde+XX".
  constexpr std::size_t kSignificant = 17;
  std::array<char, 32> scientific{};
  const auto [end, error] =
      std::to_chars(scientific.data(), scientific.data() + scientific.size(),
                    std::fabs(value), std::chars_format::scientific,
                    static_cast<int>(kSignificant - 1));
  if (error != std::errc()) return "Nan";
  std::array<char, kSignificant> significand{};
  significand[0] = scientific[0];
  std::copy(scientific.begin() + 2, scientific.begin() + kSignificant + 1,
            significand.begin() + 1);
  const char* exponent_begin = scientific.data() + kSignificant + 2;
  if (*exponent_begin == '+') ++exponent_begin;
  int exponent = 0;
  std::from_chars(exponent_begin, end, exponent);

  // Fixed-point digits from digits[1]: `integer_digits` before the point,
  // the tenths digit, then the first dropped digit. digits[0] takes a carry
  // out of the integer digits. Below 1, only the first three digits count.
  constexpr std::size_t kMostIntegerDigits = 309;
  std::array<char, kMostIntegerDigits + 3> digits{};
  std::size_t integer_digits = 1;
  if (exponent < 0) {
    const std::size_t zeros = static_cast<std::size_t>(-exponent);
    for (std::size_t i = 0; i < 3; ++i) {
      digits[1 + i] = i < zeros ? '0' : significand[i - zeros];
    }
  } else {
    integer_digits = static_cast<std::size_t>(exponent) + 1;
    for (std::size_t i = 0; i < integer_digits + 2; ++i) {
      digits[1 + i] = i < kSignificant ? significand[i] : '0';
    }
  }

  std::size_t first = 1;
  std::size_t last = integer_digits + 1;  // the tenths digit
  if (digits[last + 1] >= '5') {
    std::size_t i = last + 1;
    while (i > 1 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 1) {
      digits[0] = '1';
      first = 0;
    } else {
      ++digits[i - 1];
    }
  }
  while (first + 1 < last && digits[first] == '0') ++first;

  std::string text;
  text.reserve(last - first + 3);
  if (value < 0) text += '-';
  text.append(digits.data() + first, last - first);
  text += '.';
  text += digits[last];
  return text;
}

std::string integer_text(std::int64_t value) {
  std::array<char, 24> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace ventrelle
