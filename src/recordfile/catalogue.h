// The record types the program knows, with their keys, unit codes and column
// titles: constant data compiled into the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace ventrelle {

struct RecordType {
  std::int32_t type;          // value of data_structure_type
  const char* label_prefix;   // "ISS ", "AGRI ", "BARO ", "INTE "
  const char* after_ordinal;  // " ;" or ";"
  std::size_t key_count;
  const char* const* keys;       // TAB_CLES_n
  const char* units;             // TAB_UNIT_n, one letter per key
  const char* const* titles[4];  // ENT_CLES_n_L1 .. ENT_CLES_n_L4
};

// The data_structure_type of each record type in the catalogue.
inline constexpr std::int32_t kIssType = 1;     // outdoor sensor suite
inline constexpr std::int32_t kAgriType = 2;    // leaf and soil station
inline constexpr std::int32_t kBaroType = 3;    // barometer
inline constexpr std::int32_t kIndoorType = 4;  // indoor sensor

// Every type of the catalogue, in the order of their values.
std::span<const RecordType> record_types();

// The catalogue's type of that value; nullptr for any other value.
const RecordType* find_record_type(std::int32_t type);

// 0-based index of `name` in the type's key table (exact byte comparison).
std::optional<std::size_t> find_key(const RecordType& type,
                                    std::string_view name);

// The same search, begun at index `first` and wrapping around: keys are
// unique, so the result is the same, found at once when the record lists its
// readings in table order and `first` follows the previous match.
std::optional<std::size_t> find_key(const RecordType& type,
                                    std::string_view name, std::size_t first);

// One column of a station record: the key it fills and the record's member
// holding its reading.
struct Column {
  std::size_t key;  // index in the type's key, unit and title tables
  const Json* value;
};

// The one walk over a station record that both the header block and the
// observation line make, so that every cell stands under its title. Returns
// the record's type, or nullptr for a type not in the catalogue (such a
// record has no columns); appends to `columns` one column per member whose
// name is a key of that type, in the record's member order. Throws when the
// record's data_structure_type is missing or not a number.
const RecordType* append_columns(const Json& record,
                                 std::vector<Column>& columns);

// Millimetres per tip for the rain collector sizes whose tip counts are
// converted (2 and 3), or nothing for any other size.
std::optional<double> rain_size_factor(std::int32_t rain_size);

}  // namespace ventrelle
