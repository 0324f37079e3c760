/*
 * Maps the keys of a JSON record to fixed tables of unit codes and four-row labels, one set of
 * tables for each record type. append_columns picks the type from the record, looks up each member
 * name with find_key and appends a column holding the key's index and the address of its value.
 * That index is the link between all tables of a type, so their order must agree. The tables are
 * constants built at compile time, and the lookups keep no state between calls.
 */
#include "recordfile/catalogue.h"

namespace ventrelle {

// UTF-8 spelled as bytes, so that the file's bytes do not depend on the
// compiler's source or execution character set: 7 bytes each.
static constexpr char kDegreesCelsius[] = "  \302\260C  ";
// An octal escape ends after three digits. In the string above, a hexadecimal escape would take
// the following C as one more digit.
static constexpr char kWattsPerSquareMetre[] = " W/m\302\262 ";

// A key's position here is the index find_key returns, and it also selects the unit letter and the
// label in each of the four rows. A key inserted in the middle needs an entry at the same place in
// all six tables. Index 10, for example, is wind_speed_avg_last_1_min, labelled "wind", "avg",
// "1_min" and " km/h ".
static constexpr const char* TAB_CLES_1[] = {"temp",
                                             "hum",
                                             "dew_point",
                                             "wet_bulb",
                                             "heat_index",
                                             "wind_chill",
                                             "thw_index",
                                             "thsw_index",
                                             "wind_speed_last",
                                             "wind_dir_last",
                                             "wind_speed_avg_last_1_min",
                                             "wind_dir_scalar_avg_last_1_min",
                                             "wind_speed_avg_last_2_min",
                                             "wind_dir_scalar_avg_last_2_min",
                                             "wind_speed_hi_last_2_min",
                                             "wind_dir_at_hi_speed_last_2_min",
                                             "wind_speed_avg_last_10_min",
                                             "wind_dir_scalar_avg_last_10_min",
                                             "wind_speed_hi_last_10_min",
                                             "wind_dir_at_hi_speed_last_10_min",
                                             "rain_size",
                                             "rain_rate_last",
                                             "rain_rate_hi",
                                             "rainfall_last_15_min",
                                             "rain_rate_hi_last_15_min",
                                             "rainfall_last_60_min",
                                             "rainfall_last_24_hr",
                                             "rain_storm",
                                             "rain_storm_start_at",
                                             "solar_rad",
                                             "uv_index",
                                             "rx_state",
                                             "trans_battery_flag",
                                             "rainfall_daily",
                                             "rainfall_monthly",
                                             "rainfall_year",
                                             "rain_storm_last",
                                             "rain_storm_last_start_at",
                                             "rain_storm_last_end_at"};
// One letter per key, by position: the three T letters fall on indexes 28, 37 and 38, the names
// ending in "_at". Only the length is checked at compile time, so two swapped letters would go
// unnoticed.
static constexpr char TAB_UNIT_1[] = "FRFFFFFFMDMDMDMDMDMDIPPPPPPPTIRIIPPPPTT";
static constexpr const char* ENT_CLES_1_L1[] = {
    "temp",  "hum",  "dew",  "wet",  "heat", "wind",  "thw",  "thsw",
    "wind",  "wind", "wind", "wind", "wind", "wind",  "wind", "wind",
    "wind",  "wind", "wind", "wind", "rain", "rain",  "rain", "rain",
    "rain",  "rain", "rain", "rain", "rain", "solar", "uv",   "rx",
    "trans", "rain", "rain", "rain", "rain", "rain",  "rain"};
// Label words have at most six characters, hence "batter" for trans_battery_flag.
static constexpr const char* ENT_CLES_1_L2[] = {
    "",       "",       "point", "bulb",  "index", "chill", "index", "index",
    "speed",  "dir",    "avg",   "dir",   "avg",   "dir",   "hi",    "dirhi",
    "avg",    "_dirav", "hi",    "dirhi", "size",  "rate",  "rate",  "fall",
    "ratehi", "fall",   "fall",  "storm", "storm", "rad",   "index", "state",
    "batter", "fall",   "fall",  "fall",  "storm", "storm", "storm"};
static constexpr const char* ENT_CLES_1_L3[] = {
    "",      "",      "",      "",      "",      "",      "",      "",
    "last",  "last",  "1_min", "1_min", "2_min", "2_min", "2_min", "2_min",
    "10min", "10min", "10min", "10min", "",      "last",  "hi",    "15min",
    "15min", "60min", "24_hr", "",      "start", "",      "",      "",
    "flag",  "day",   "month", "year",  "last",  "start", "end"};
// These texts are six characters wide on screen, although the two UTF-8 ones take seven bytes. The
// last two entries are the exception, with four spaces. Keys without a printed unit still need a
// blank entry to keep the later ones in place.
static constexpr const char* ENT_CLES_1_L4[] = {
    kDegreesCelsius, "  %   ",        kDegreesCelsius,
    kDegreesCelsius, kDegreesCelsius, kDegreesCelsius,
    kDegreesCelsius, kDegreesCelsius, " km/h ",
    "      ",        " km/h ",        "      ",
    " km/h ",        "      ",        " km/h ",
    "      ",        " km/h ",        "      ",
    " km/h ",        "      ",        "      ",
    "  mm  ",        "  mm  ",        "  mm  ",
    "  mm  ",        "  mm  ",        "  mm  ",
    "  mm  ",        "      ",        kWattsPerSquareMetre,
    "      ",        "      ",        "      ",
    "  mm  ",        "  mm  ",        "  mm  ",
    "  mm  ",        "    ",          "    "};
// rx_state and trans_battery_flag also occur in the first table, at other indexes: rx_state is 31
// there and 10 here. An index therefore means nothing without its record type.
static constexpr const char* TAB_CLES_2[] = {
    "temp_1",       "temp_2",       "temp_3",       "temp_4",
    "moist_soil_1", "moist_soil_2", "moist_soil_3", "moist_soil_4",
    "wet_leaf_1",   "wet_leaf_2",   "rx_state",     "trans_battery_flag"};
static constexpr char TAB_UNIT_2[] = "FFFFIIIIIIII";
static constexpr const char* ENT_CLES_2_L1[] = {
    "temp1", "temp2", "temp3", "temp4", "moist", "moist",
    "moist", "moist", "wet",   "wet",   "rx",    "trans"};
static constexpr const char* ENT_CLES_2_L2[] = {
    "",      "",      "",      "",      "soil1", "soil2",
    "soil3", "soil4", "leaf1", "leaf2", "state", "batter"};
static constexpr const char* ENT_CLES_2_L3[] = {"", "", "", "", "", "",
                                                "", "", "", "", "", "flag"};
static constexpr const char* ENT_CLES_2_L4[] = {
    kDegreesCelsius, kDegreesCelsius, kDegreesCelsius, kDegreesCelsius,
    "  cb  ",        "  cb  ",        "  cb  ",        "  cb  ",
    "      ",        "      ",        "      ",        "      "};
static constexpr const char* TAB_CLES_3[] = {"bar_sea_level", "bar_trend",
                                             "bar_absolute"};
static constexpr char TAB_UNIT_3[] = "BBB";
static constexpr const char* ENT_CLES_3_L1[] = {"bar", "bar", "bar"};
static constexpr const char* ENT_CLES_3_L2[] = {"sea", "trend", "absol"};
static constexpr const char* ENT_CLES_3_L3[] = {"level", "", ""};
static constexpr const char* ENT_CLES_3_L4[] = {" hPa  ", " hPa  ", " hPa  "};
static constexpr const char* TAB_CLES_4[] = {"temp_in", "hum_in",
                                             "dew_point_in", "heat_index_in"};
static constexpr char TAB_UNIT_4[] = "FRFF";
static constexpr const char* ENT_CLES_4_L1[] = {"temp", "hum", "dew", "heat"};
static constexpr const char* ENT_CLES_4_L2[] = {"in", "in", "point", "index"};
// "in" moves down to this row where the second row is already taken by "point" or "index".
static constexpr const char* ENT_CLES_4_L3[] = {"", "", "in", "in"};
static constexpr const char* ENT_CLES_4_L4[] = {
    kDegreesCelsius, "  %   ", kDegreesCelsius, kDegreesCelsius};

static constexpr double TAB_RAIN_SIZE[] = {0, 0.01, 0.2, 0.1, 0.001};

// Equal array lengths are checked by the parameter types.
template <std::size_t N, std::size_t U>
static constexpr RecordType record_type(
    std::int32_t type, const char* label_prefix, const char* after_ordinal,
    const char* const (&keys)[N], const char (&units)[U],
    const char* const (&l1)[N], const char* const (&l2)[N],
    const char* const (&l3)[N], const char* const (&l4)[N]) {
  // U counts the literal's terminating zero: "BBB" is an array of 4 for 3 keys.
  static_assert(U == N + 1, "one unit code per key");
  return RecordType{type, label_prefix, after_ordinal,   N,
                    keys, units,        {l1, l2, l3, l4}};
}

// The four types have 39, 12, 3 and 4 keys, so mixing tables of different types does not compile.
// Swapping two label rows within one type does compile, so the argument order matters.
static constexpr RecordType TAB_TYPES[] = {
    record_type(kIssType, "ISS ", " ;", TAB_CLES_1, TAB_UNIT_1, ENT_CLES_1_L1,
                ENT_CLES_1_L2, ENT_CLES_1_L3, ENT_CLES_1_L4),
    record_type(kAgriType, "AGRI ", ";", TAB_CLES_2, TAB_UNIT_2, ENT_CLES_2_L1,
                ENT_CLES_2_L2, ENT_CLES_2_L3, ENT_CLES_2_L4),
    record_type(kBaroType, "BARO ", ";", TAB_CLES_3, TAB_UNIT_3, ENT_CLES_3_L1,
                ENT_CLES_3_L2, ENT_CLES_3_L3, ENT_CLES_3_L4),
    record_type(kIndoorType, "INTE ", ";", TAB_CLES_4, TAB_UNIT_4,
                ENT_CLES_4_L1, ENT_CLES_4_L2, ENT_CLES_4_L3, ENT_CLES_4_L4),
};

// The span views a static table, so it stays valid for the whole run.
std::span<const RecordType> record_types() { return TAB_TYPES; }

// The result points into the static table and must not be freed. An unknown type gives a null
// pointer, which callers have to test.
const RecordType* find_record_type(std::int32_t type) {
  for (const RecordType& entry : TAB_TYPES) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

std::optional<std::size_t> find_key(const RecordType& type,
                                    std::string_view name) {
  return find_key(type, name, 0);
}

// Searches the whole table once, starting at `first` and wrapping round. Names are unique within
// each table, so `first` affects only the number of comparisons, not the result.
std::optional<std::size_t> find_key(const RecordType& type,
                                    std::string_view name, std::size_t first) {
  const std::size_t count = type.key_count;
  // A start past the end is accepted, as happens after a match on the last key.
  if (first >= count) first = 0;
  for (std::size_t n = 0; n < count; ++n) {
    // With 4 keys and first = 3, the order is 3, 0, 1, 2.
    const std::size_t i = first + n < count ? first + n : first + n - count;
    if (type.keys[i] == name) return i;
  }
  return std::nullopt;
}

// Columns are added in the record's member order, not the table's, after whatever the vector
// already holds. Each column keeps the address of a value instead of a copy, so the record must
// outlive the columns and stay unchanged. An unknown type returns null and leaves the vector as it
// was.
const RecordType* append_columns(const Json& record,
                                 std::vector<Column>& columns) {
  const RecordType* type =
      find_record_type(read_int(member(record, "data_structure_type")));
  if (type == nullptr) return nullptr;
  const std::size_t count = member_count(record);
  std::size_t next_key = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Names missing from the table are skipped, among them data_structure_type itself, and leave
    // next_key where it was.
    if (const auto key = find_key(*type, member_name(record, i), next_key)) {
      columns.push_back({*key, &member_value(record, i)});
      // The next search starts just after this match, so members in table order are found at the
      // first comparison. After temp and hum it starts at 2; if wet_bulb follows, it is found at 3
      // on the second comparison.
      next_key = *key + 1;
    }
  }
  return type;
}

// Code 2 gives 0.2 and code 3 gives 0.1. Other values, negative ones included, give no factor and
// never reach the table as an index, so the caller must handle an empty result.
std::optional<double> rain_size_factor(std::int32_t rain_size) {
  if (rain_size == 2 || rain_size == 3) {
    return TAB_RAIN_SIZE[rain_size];
  }
  return std::nullopt;
}

}  // namespace ventrelle
