/*
 * Turns one data object into a line: the time label, then the cells of each recognised record in
 * the order append_columns finds them. The unit letter at a column's key index chooses how its
 * number is converted and written. Every column gives exactly one cell, a missing one where no
 * reading can be written, because a skipped cell would shift all later readings under the wrong
 * titles.
 */
#include "recordfile/observation_line.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "format/cell_text.h"
#include "recordfile/catalogue.h"
#include "recordfile/line_format.h"

namespace ventrelle {

namespace {

void append_missing_cell(std::string& line) {
  line += kMissingCell;
  line += kCellEnd;
}

void append_cell(std::string& line, std::string_view text) {
  COMPLCHAMP(line, text);
  line += ';';
}

// A received string must not add a column or a line to the file.
void append_string_cell(std::string& line, const std::string& value) {
  COMPLCHAMP(line, string_reading_text(value));
  line += ';';
}

void append_reading(std::string& line, char unit, const Json& value,
                    std::optional<double> rain_factor) {
  // Strings come before the unit is looked at, so they are written without conversion; null and
  // other non-numbers become the missing cell.
  if (value.is_string()) {
    append_string_cell(line, value.get_ref<const std::string&>());
    return;
  }
  if (!value.is_number()) {
    append_missing_cell(line);
    return;
  }
  switch (unit) {
    case 'F':
      // A reading of 68 gives (68 - 32) * 5 / 9 = 20.
      append_cell(line, one_decimal((read_float(value) - 32.0) * 5.0 / 9.0));
      return;
    case 'R':
      append_cell(line, one_decimal(read_float(value)));
      return;
    case 'M':
      append_cell(line, one_decimal(read_int(value) * 1.60934));
      return;
    case 'D':
      append_cell(line, NOMVENT(read_int(value)));
      return;
    case 'I':
      append_cell(line, integer_text(read_int(value)));
      return;
    case 'P':
      // Without a factor a tip count cannot be turned into a depth. That is so for collector sizes
      // rain_size_factor does not convert and for every record type other than kIssType.
      if (rain_factor) {
        append_cell(line, one_decimal(read_int(value) * *rain_factor));
      } else {
        append_missing_cell(line);
      }
      return;
    case 'T':
      append_cell(line, utc_date_ddmmyy(read_int64(value)));
      return;
    case 'B':
      append_cell(line, one_decimal(read_float(value) * 33.8639));
      return;
    default:
      // Keeps the line as wide as the header, which titles every key.
      append_missing_cell(line);
      return;
  }
}

}  // namespace

std::string compose_observation_line(const Json& data,
                                     DateTimeSeparators separators) {
  const std::int64_t ts = read_int64(member(data, "ts"));
  const Json::array_t& records = elements(member(data, "conditions"));
  const std::string stamp = TS_TO_DATEHEURE(ts, separators);

  std::string line;
  line.reserve(32 + records.size() * 40 * 7);
  // Ten characters of date, a space and five of time make the 16-byte label; the stamp's own
  // character at index 10 is dropped.
  line.append(stamp, 0, 10);
  line += ' ';
  line.append(stamp, 11, 5);
  line += ';';

  std::vector<Column> columns;
  for (const Json& record : records) {
    // The list is reused from record to record, so it must be emptied or earlier readings would be
    // written again.
    columns.clear();
    const RecordType* type = append_columns(record, columns);
    if (type == nullptr) continue;
    std::optional<double> rain_factor;
    if (type->type == kIssType) {
      // Read even when the record has no rain column, so a record of this type without rain_size
      // throws.
      rain_factor = rain_size_factor(read_int(member(record, "rain_size")));
    }
    for (const Column& column : columns) {
      append_reading(line, type->units[column.key], *column.value, rain_factor);
    }
  }
  line += "\r\n";
  return line;
}

}  // namespace ventrelle
