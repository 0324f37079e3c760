// The reader's names of the monthly file's columns: for every key of every
// record type, its French label, the unit and decimals it is shown with, and
// how its cell reads; and the texts the page and the CSV make of a cell.
// Texts are UTF-8 and not escaped for HTML.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "report/text/text.h"

namespace ventrelle::report {

enum class ValueKind : std::uint8_t {
  kNumber,     // a decimal number: "22.5", "-3.0"
  kCount,      // a whole number: "802", "-1"
  kDirection,  // a 16-point French compass name: "SSO"
  kDate,       // a UTC date as the recorder writes it, "ddmmyy": "270126"
  kCode,       // a state or setting of the station, shown as text
};

struct ColumnLabel {
  std::int32_t type;  // the record type
  const char* key;    // the gateway's key: "wind_speed_hi_last_10_min"
  const char* label;  // "Rafale max. sur 10 min"
  const char* unit;   // "km/h", "mm/h"; empty for directions, dates, codes
  int decimals;       // 0 or 1; 0 unless the kind is kNumber
  ValueKind kind;
};

// What the page shows for a cell holding no reading (" ---- ", blank, "- -"):
// the en dash of the page's other tables.
inline constexpr std::string_view kNoReading = kDash;

// Every row: each key of each record type of the catalogue, once.
std::span<const ColumnLabel> column_labels();

// The row of `key` in record type `type`, nullptr when there is none.
const ColumnLabel* find_column_label(std::int32_t type, std::string_view key);

// "ISS 1 Température (°C)": the block label, the French label and the unit
// when there is one. Labels are unique within a type and block labels within
// a file, so the titles of a file are unique.
std::string french_title(const ColumnLabel& row, std::string_view block_label);

// The words of a station's code ("faible" for the battery's "1"), nullptr
// when what it means is not known.
const char* code_words(std::string_view key, std::string_view code);

// The page's text for a cell as the file holds it, padding included:
// kNoReading for no reading; a number with the row's decimals, rounded half
// away from zero, and a decimal comma ("0.7" gives "0,7", never "-0,0"); a
// date code as "27/01/2026"; a rain collector size of the metric sizes as its
// millimetres per tip ("0,2 mm"); compass names and other codes as written.
// A cell that does not read as its kind requires (a string the gateway sent)
// is shown as written, without its padding.
std::string shown_value(const ColumnLabel& row, std::string_view cell);

// "2026-01-27" for a date row's cell holding a date code, nothing otherwise.
// Two digits name the year within 1970 to 2069, the recorder's dates being
// those of timestamps from 1970 on.
std::optional<std::string> iso_date(const ColumnLabel& row,
                                    std::string_view cell);

// The same ISO date written at `out`, ten bytes; returns the end, or
// nullptr when iso_date gives nothing. For writers of many rows.
char* write_iso_date(const ColumnLabel& row, std::string_view cell, char* out);

}  // namespace ventrelle::report
