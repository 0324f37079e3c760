/*
 * Gives each known column of the station's files its French label, unit, decimals and kind, and
 * turns a raw cell into the text a reader sees. A caller finds the column's row by record type and
 * key, then passes that row with the cell to the formatting functions, which choose by the row's
 * kind. A cell that cannot be read as its kind is shown as it stands rather than dropped. Dates go
 * through one parser for both the French and the ISO form, so the two accept the same cells. The
 * tables are constants checked at compile time, and no state changes at run time.
 */
#include "report/read/column_labels.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "format/station_time.h"
#include "report/read/monthly_reader.h"

namespace ventrelle::report {

// In UTF-8 "é" takes two bytes, and the literal's closing zero makes three. Read in a one-byte
// character set it would give another size, and the build stops instead of garbling the labels.
static_assert(sizeof("é") == 3, "the source must be read as UTF-8");

namespace {

using enum ValueKind;

// Rates are tips per hour converted to millimetres, so their unit is mm/h
// although the file's title row says mm.
constexpr ColumnLabel kColumnLabels[] = {
    {1, "temp", "Température", "°C", 1, kNumber},
    {1, "hum", "Humidité", "%", 0, kNumber},
    {1, "dew_point", "Point de rosée", "°C", 1, kNumber},
    {1, "wet_bulb", "Température humide", "°C", 1, kNumber},
    {1, "heat_index", "Indice de chaleur", "°C", 1, kNumber},
    {1, "wind_chill", "Température ressentie (vent)", "°C", 1, kNumber},
    {1, "thw_index", "Indice THW", "°C", 1, kNumber},
    {1, "thsw_index", "Indice THSW", "°C", 1, kNumber},
    {1, "wind_speed_last", "Vent instantané", "km/h", 1, kNumber},
    {1, "wind_dir_last", "Direction du vent instantané", "", 0, kDirection},
    {1, "wind_speed_avg_last_1_min", "Vent moyen sur 1 min", "km/h", 1,
     kNumber},
    {1, "wind_dir_scalar_avg_last_1_min", "Direction moyenne (1 min)", "", 0,
     kDirection},
    {1, "wind_speed_avg_last_2_min", "Vent moyen sur 2 min", "km/h", 1,
     kNumber},
    {1, "wind_dir_scalar_avg_last_2_min", "Direction moyenne (2 min)", "", 0,
     kDirection},
    {1, "wind_speed_hi_last_2_min", "Rafale max. sur 2 min", "km/h", 1,
     kNumber},
    {1, "wind_dir_at_hi_speed_last_2_min", "Direction de la rafale (2 min)", "",
     0, kDirection},
    {1, "wind_speed_avg_last_10_min", "Vent moyen sur 10 min", "km/h", 1,
     kNumber},
    {1, "wind_dir_scalar_avg_last_10_min", "Direction moyenne (10 min)", "", 0,
     kDirection},
    {1, "wind_speed_hi_last_10_min", "Rafale max. sur 10 min", "km/h", 1,
     kNumber},
    {1, "wind_dir_at_hi_speed_last_10_min", "Direction de la rafale (10 min)",
     "", 0, kDirection},
    {1, "rain_size", "Auget du pluviomètre", "", 0, kCode},
    {1, "rain_rate_last", "Intensité de pluie", "mm/h", 1, kNumber},
    {1, "rain_rate_hi", "Intensité de pluie max. (1 min)", "mm/h", 1, kNumber},
    {1, "rainfall_last_15_min", "Pluie des 15 dernières minutes", "mm", 1,
     kNumber},
    {1, "rain_rate_hi_last_15_min", "Intensité de pluie max. (15 min)", "mm/h",
     1, kNumber},
    {1, "rainfall_last_60_min", "Pluie de la dernière heure", "mm", 1, kNumber},
    {1, "rainfall_last_24_hr", "Pluie des dernières 24 h", "mm", 1, kNumber},
    {1, "rain_storm", "Pluie de l'averse en cours", "mm", 1, kNumber},
    {1, "rain_storm_start_at", "Début de l'averse en cours", "", 0, kDate},
    {1, "solar_rad", "Rayonnement solaire", "W/m²", 0, kCount},
    {1, "uv_index", "Indice UV", "", 1, kNumber},
    {1, "rx_state", "État de la réception", "", 0, kCode},
    {1, "trans_battery_flag", "Pile de l'émetteur", "", 0, kCode},
    {1, "rainfall_daily", "Pluie du jour", "mm", 1, kNumber},
    {1, "rainfall_monthly", "Pluie du mois", "mm", 1, kNumber},
    {1, "rainfall_year", "Pluie de l'année", "mm", 1, kNumber},
    {1, "rain_storm_last", "Pluie de la dernière averse", "mm", 1, kNumber},
    {1, "rain_storm_last_start_at", "Début de la dernière averse", "", 0,
     kDate},
    {1, "rain_storm_last_end_at", "Fin de la dernière averse", "", 0, kDate},
    {2, "temp_1", "Température de la sonde 1", "°C", 1, kNumber},
    {2, "temp_2", "Température de la sonde 2", "°C", 1, kNumber},
    {2, "temp_3", "Température de la sonde 3", "°C", 1, kNumber},
    {2, "temp_4", "Température de la sonde 4", "°C", 1, kNumber},
    {2, "moist_soil_1", "Humidité du sol 1", "cb", 0, kCount},
    {2, "moist_soil_2", "Humidité du sol 2", "cb", 0, kCount},
    {2, "moist_soil_3", "Humidité du sol 3", "cb", 0, kCount},
    {2, "moist_soil_4", "Humidité du sol 4", "cb", 0, kCount},
    {2, "wet_leaf_1", "Humectation des feuilles 1", "", 0, kCount},
    {2, "wet_leaf_2", "Humectation des feuilles 2", "", 0, kCount},
    {2, "rx_state", "État de la réception", "", 0, kCode},
    {2, "trans_battery_flag", "Pile de l'émetteur", "", 0, kCode},
    {3, "bar_sea_level", "Pression au niveau de la mer", "hPa", 1, kNumber},
    {3, "bar_trend", "Tendance barométrique (3 h)", "hPa", 1, kNumber},
    {3, "bar_absolute", "Pression absolue", "hPa", 1, kNumber},
    {4, "temp_in", "Température intérieure", "°C", 1, kNumber},
    {4, "hum_in", "Humidité intérieure", "%", 0, kNumber},
    {4, "dew_point_in", "Point de rosée intérieur", "°C", 1, kNumber},
    {4, "heat_index_in", "Indice de chaleur intérieur", "°C", 1, kNumber},
};

// Runs at compile time, so a bad row breaks the build. Unique keys make the first match in
// find_column_label the only one.
constexpr bool rows_are_sound() {
  for (std::size_t i = 0; i < std::size(kColumnLabels); ++i) {
    const ColumnLabel& row = kColumnLabels[i];
    if (row.decimals != 0 && (row.decimals != 1 || row.kind != kNumber)) {
      return false;
    }
    // Starting after `i` compares each pair of rows once.
    for (std::size_t j = i + 1; j < std::size(kColumnLabels); ++j) {
      const ColumnLabel& other = kColumnLabels[j];
      // A key may come back under another type, as "rx_state" does in types 1 and 2.
      if (other.type != row.type) continue;
      // Through string_view the characters are compared; two bare `const char*` would compare
      // addresses.
      if (std::string_view(other.key) == row.key ||
          std::string_view(other.label) == row.label) {
        return false;
      }
    }
  }
  return true;
}
static_assert(rows_are_sound(),
              "decimals 0 or 1, only numbers with decimals, keys and labels "
              "unique within a type");

// Plain comparisons accept any byte, including those of UTF-8 text, which may be negative as
// `char` and are not valid arguments for std::isdigit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Empty text is refused, which is how `rounded` turns down "-", ".5" and "5.".
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// A calendar date with its full four-digit year; date_of fills it only with a day that exists.
struct Date {
  int year;
  int month;
  int day;
};

// The caller must have checked that both characters exist and are digits: "07" gives 0 * 10 + 7 =
// 7.
int two_digits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Reads six digits as day, month and two-digit year: "140226" is 14 February 2026. Years 00 to 69
// fall in the 2000s and 70 to 99 in the 1900s.
std::optional<Date> date_of(std::string_view code) {
  if (code.size() != 6 || !all_digits(code)) return std::nullopt;
  const int yy = two_digits(code, 4);
  const Date date{yy < 70 ? 2000 + yy : 1900 + yy, two_digits(code, 2),
                  two_digits(code, 0)};
  // The month is tested first, so days_in_month is only asked about a real one. "290225" is
  // refused, February 2025 having 28 days.
  if (date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > days_in_month(date.year, static_cast<unsigned>(date.month))) {
    return std::nullopt;
  }
  return date;
}

// Fills from the right and pads with zeros: 7 in width 2 gives "07". `value` must not be negative
// and `width` is at most 4, the size of the buffer; digits beyond the width are lost.
void append_number(std::string& out, int value, int width) {
  std::array<char, 4> digits{};
  for (int i = width - 1; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits.data(), static_cast<std::size_t>(width));
}

// "-12.35" rounded to `decimals` places, half away from zero, with a comma;
// nothing when `text` is not a decimal number. Done on the digits, so any
// length of number comes out exact.
std::optional<std::string> rounded(std::string_view text, int decimals) {
  // The sign is set aside so that the rounding works on the magnitude, which makes a half go away
  // from zero on both sides. A leading '+' is not accepted.
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos
                                        ? std::string_view()
                                        : text.substr(point + 1);
  if (!all_digits(whole) ||
      (point != std::string_view::npos && !all_digits(fraction))) {
    return std::nullopt;
  }
  const std::size_t places = static_cast<std::size_t>(decimals);
  // A leading '0' takes the carry out of the whole digits.
  std::string digits = "0";
  // From here the digits stand without their point, the last `places` of them being decimals.
  // "-9.96" to one place becomes "099", with the 6 left to decide the rounding.
  digits += whole;
  digits += fraction.substr(0, places);
  // Pads a short fraction with zeros, so that "12" to one place reads "12,0".
  digits.append(places - std::min(places, fraction.size()), '0');
  // Only the first dropped digit counts: 2.449 to one place looks at the second 4 and stays 2,4.
  if (fraction.size() > places && fraction[places] >= '5') {
    // Each trailing 9 turns to 0 and the digit before it goes up by one. The leading '0' stops the
    // loop at the latest, so it cannot run off the front: "099" becomes "100", and -9.96 is shown
    // as "-10,0".
    std::size_t i = digits.size();
    while (digits[i - 1] == '9') digits[--i] = '0';
    ++digits[i - 1];
  }
  const std::size_t whole_end = digits.size() - places;
  // Skips leading zeros but leaves one whole digit, so 0.04 gives "0,0" and not ",0".
  std::size_t first = 0;
  while (first + 1 < whole_end && digits[first] == '0') ++first;
  std::string out;
  // The sign returns only if a digit other than 0 is left: -0.04 to one place is "0,0", not
  // "-0,0".
  if (negative && digits.find_first_not_of('0') != std::string::npos) {
    out += '-';
  }
  out.append(digits, first, whole_end - first);
  if (places > 0) {
    out += ',';
    out.append(digits, whole_end, places);
  }
  return out;
}

}  // namespace

std::span<const ColumnLabel> column_labels() { return kColumnLabels; }

// Returns a pointer into the constant table, valid for the whole run, or null for a column without
// a row, which callers must test for.
const ColumnLabel* find_column_label(std::int32_t type, std::string_view key) {
  for (const ColumnLabel& row : kColumnLabels) {
    if (row.type == type && row.key == key) return &row;
  }
  return nullptr;
}

// With the block label "ISS 1", the outdoor temperature reads "ISS 1 Température (°C)". An empty
// block label leaves no leading space, and an empty unit no brackets.
std::string french_title(const ColumnLabel& row, std::string_view block_label) {
  std::string title(block_label);
  if (!title.empty()) title += ' ';
  title += row.label;
  if (*row.unit != '\0') {
    title += " (";
    title += row.unit;
    title += ')';
  }
  return title;
}

namespace {

// What a code of the station means, where that is known; the others keep
// their code.
struct CodeWords {
  // Rows are matched by key without the record type, so types 1 and 2 share the words of
  // "rx_state".
  const char* key;
  const char* code;
  const char* words;
};

constexpr CodeWords kCodeWords[] = {
    // The millimetres per tip of the sizes whose tips the recorder converts.
    {"rain_size", "2", "0,2 mm"},
    {"rain_size", "3", "0,1 mm"},
    {"trans_battery_flag", "0", "bonne"},
    {"trans_battery_flag", "1", "faible"},
    {"rx_state", "0", "normale"},
    {"rx_state", "1", "rétablie, en reprise"},
    {"rx_state", "2", "perdue, émetteur recherché"},
};

}  // namespace

// The code is compared as text, not as a number: "0" is found but "00" is not. Null means the code
// has no words here.
const char* code_words(std::string_view key, std::string_view code) {
  for (const CodeWords& row : kCodeWords) {
    if (key == row.key && code == row.code) return row.words;
  }
  return nullptr;
}

// A case that cannot convert the cell breaks out of the switch to the last line, which returns the
// trimmed text unchanged. Missing readings are answered first, so they never reach the parsers.
std::string shown_value(const ColumnLabel& row, std::string_view cell) {
  if (is_missing(cell)) return std::string(kNoReading);
  const std::string_view text = trimmed(cell);
  switch (row.kind) {
    case kNumber:
      if (auto number = rounded(text, row.decimals)) return *number;
      break;
    case kCount:
      if (auto number = rounded(text, 0)) return *number;
      break;
    case kDate:
      // "140226" is shown as "14/02/2026".
      if (const auto date = date_of(text)) {
        std::string out;
        append_number(out, date->day, 2);
        out += '/';
        append_number(out, date->month, 2);
        out += '/';
        append_number(out, date->year, 4);
        return out;
      }
      break;
    case kCode:
      if (const char* words = code_words(row.key, text)) return words;
      break;
    // Directions are not converted here; the cell's own text is shown.
    case kDirection:
      break;
  }
  return std::string(text);
}

// Writes exactly ten characters, such as "2026-02-14", without a closing zero, and returns the
// position after them. `out` must have room for all ten. For a column that is not a date, or a
// cell that is not a valid one, it returns null and writes nothing.
char* write_iso_date(const ColumnLabel& row, std::string_view cell, char* out) {
  if (row.kind != kDate) return nullptr;
  const auto date = date_of(trimmed(cell));
  if (!date) return nullptr;
  // Captures `out` by reference, so each call moves it past the digits written and the dashes land
  // between the groups.
  const auto digits = [&out](int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
      out[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    out += width;
  };
  digits(date->year, 4);
  *out++ = '-';
  digits(date->month, 2);
  *out++ = '-';
  digits(date->day, 2);
  return out;
}

std::optional<std::string> iso_date(const ColumnLabel& row,
                                    std::string_view cell) {
  // Four, two and two digits and two dashes fill the ten places exactly, so the string is built
  // from the two ends rather than from a terminated text.
  char text[10];
  const char* end = write_iso_date(row, cell, text);
  if (end == nullptr) return std::nullopt;
  // The cast gives both ends the same pointer type, which the string's range constructor requires.
  return std::string(static_cast<const char*>(text), end);
}

}  // namespace ventrelle::report
