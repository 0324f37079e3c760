/*
 * Checks the table of French column labels against the record catalogue, then checks the text
 * produced from it. The first tests walk record types 1 to 4 key by key, so a key added to the
 * catalogue without a matching label row fails here. The later ones feed raw cells, padded as they
 * stand in a monthly file, through shown_value and iso_date. Both depend on the row found for a
 * type and key, since its kind decides how the cell is read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "format/station_time.h"
#include "recordfile/catalogue.h"
#include "report/read/column_labels.h"
#include "report/read/monthly_reader.h"

namespace ventrelle::report {
namespace {

// In UTF-8 the letter takes two bytes, and the terminating null makes three. The expected French
// strings below are compared byte for byte, so they rely on this.
static_assert(sizeof("é") == 3, "the source must be read as UTF-8");

// A missing row is recorded as a non-fatal failure and an empty row is returned, so a loop over
// many cases goes on to the next one. That row is static because the caller receives a reference
// that must outlive this call.
const ColumnLabel& row_of(std::int32_t type, std::string_view key) {
  const ColumnLabel* row = find_column_label(type, key);
  if (row == nullptr) {
    ADD_FAILURE() << "no row for " << type << " " << key;
    static constexpr ColumnLabel kNone{0, "", "", "", 0, ValueKind::kCode};
    return kNone;
  }
  return *row;
}

// Looking up each catalogue key shows that none is missing. Comparing the table's size with the
// summed key counts shows the reverse, as a stray or repeated row would make the table larger than
// the sum.
TEST(ColumnLabels, CoverEveryKeyOfTheCatalogueOnce) {
  std::size_t keys = 0;
  for (std::int32_t type = 1; type <= 4; ++type) {
    const RecordType* record = find_record_type(type);
    ASSERT_NE(record, nullptr);
    keys += record->key_count;
    for (std::size_t k = 0; k < record->key_count; ++k) {
      const ColumnLabel* row = find_column_label(type, record->keys[k]);
      ASSERT_NE(row, nullptr) << type << " " << record->keys[k];
      EXPECT_EQ(row->type, type);
      EXPECT_STREQ(row->key, record->keys[k]);
    }
  }
  EXPECT_EQ(column_labels().size(), keys);
  // Type 5 lies outside the catalogue's 1 to 4, and "temp" is no key of type 3 although type 1 has
  // it. A lookup must therefore match on both the type and the key.
  EXPECT_EQ(find_column_label(5, "temp"), nullptr);
  EXPECT_EQ(find_column_label(3, "temp"), nullptr);
}

// The kind follows how the recorder writes the key's cell, and the unit is
// the file's own unit but for rain rates, which are per hour.
TEST(ColumnLabels, AgreeWithTheFilesUnitCodesAndUnits) {
  for (std::int32_t type = 1; type <= 4; ++type) {
    const RecordType& record = *find_record_type(type);
    for (std::size_t k = 0; k < record.key_count; ++k) {
      const ColumnLabel& row = row_of(type, record.keys[k]);
      SCOPED_TRACE(row.key);
      switch (record.units[k]) {
        case 'D':
          EXPECT_EQ(row.kind, ValueKind::kDirection);
          break;
        case 'T':
          EXPECT_EQ(row.kind, ValueKind::kDate);
          break;
        case 'I':
          // The file's unit code does not tell a code from a count, so either kind is accepted
          // here. Which of the two a row has is left to the table.
          EXPECT_TRUE(row.kind == ValueKind::kCode ||
                      row.kind == ValueKind::kCount);
          break;
        default:
          EXPECT_EQ(row.kind, ValueKind::kNumber);
      }
      // The fourth title line holds the units, padded to the column's width, hence the trimming
      // before the comparison.
      const std::string_view file_unit = trimmed(record.titles[3][k]);
      const bool rate = std::string_view(row.key).starts_with("rain_rate");
      EXPECT_EQ(row.unit, rate ? std::string("mm/h") : std::string(file_unit));
      // Rates are the one exception to copying the file's unit, so the file's side is pinned too:
      // if it stopped saying "mm", the exception above would need another look.
      if (rate) {
        EXPECT_EQ(file_unit, "mm");
      }
    }
  }
}

// The same block name goes into every title, so two rows can differ only by their own label and
// unit. A repeated title makes the set smaller than the row count.
TEST(ColumnLabels, TitlesAreUniqueWithinAType) {
  for (std::int32_t type = 1; type <= 4; ++type) {
    std::set<std::string> titles;
    std::size_t rows = 0;
    for (const ColumnLabel& row : column_labels()) {
      if (row.type != type) continue;
      ++rows;
      titles.insert(french_title(row, "ISS 1"));
    }
    EXPECT_EQ(titles.size(), rows) << type;
  }
}

TEST(ColumnLabels, FrenchTitles) {
  struct Case {
    std::int32_t type;
    const char* key;
    const char* block;
    const char* title;
  };
  // The block name comes first, then the label, then the unit in brackets. A row without a unit
  // gets no brackets, as with the start of a storm, and an empty block leaves no leading space, as
  // with "hum_in".
  static constexpr Case kCases[] = {
      {1, "temp", "ISS 1", "ISS 1 Température (°C)"},
      {1, "rain_rate_hi_last_15_min", "ISS 2",
       "ISS 2 Intensité de pluie max. (15 min) (mm/h)"},
      {1, "rain_storm_start_at", "ISS 1", "ISS 1 Début de l'averse en cours"},
      {1, "rain_storm_last_start_at", "ISS 1",
       "ISS 1 Début de la dernière averse"},
      {1, "solar_rad", "ISS 1", "ISS 1 Rayonnement solaire (W/m²)"},
      {2, "trans_battery_flag", "AGRI 1", "AGRI 1 Pile de l'émetteur"},
      {3, "bar_sea_level", "BARO 1",
       "BARO 1 Pression au niveau de la mer (hPa)"},
      {4, "hum_in", "", "Humidité intérieure (%)"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(french_title(row_of(c.type, c.key), c.block), c.title);
  }
}

TEST(ColumnLabels, ShownValues) {
  struct Case {
    std::int32_t type;
    const char* key;
    const char* cell;
    const char* shown;
  };
  // Rounding takes halves away from zero: with no decimals 61.4 gives 61, 61.5 gives 62 and -0.5
  // gives -1. A result of zero loses its sign, so -0.4 and -0.0 show no minus. The 24-digit
  // temperature is beyond what a double holds exactly, so the digits expected here cannot come
  // from a conversion through one.
  static constexpr Case kCases[] = {
      // Numbers with the row's decimals and a decimal comma.
      {1, "temp", "  0.7 ", "0,7"},
      {1, "temp", "-10.0 ", "-10,0"},
      {1, "temp", " -0.0 ", "0,0"},
      {1, "hum", " 61.4 ", "61"},
      {1, "hum", " 61.5 ", "62"},
      {1, "hum", " 99.5 ", "100"},
      {1, "hum", " -0.4 ", "0"},
      {4, "hum_in", "-0.5", "-1"},
      {3, "bar_sea_level", "1013.2", "1013,2"},
      {1, "rain_rate_last", "  2.4 ", "2,4"},
      {1, "temp", "123456789012345678901234.0", "123456789012345678901234,0"},
      {1, "solar_rad", " 802  ", "802"},
      {2, "moist_soil_1", "  -1  ", "-1"},
      // No reading, whatever the kind.
      {1, "temp", " ---- ", "–"},
      {1, "wind_dir_last", " - -  ", "–"},
      {1, "rain_storm_start_at", "      ", "–"},
      // Compass names as written; codes in words where their meaning is
      // known, else as written.
      {1, "wind_dir_last", " SSO  ", "SSO"},
      {1, "trans_battery_flag", "   0  ", "bonne"},
      {1, "trans_battery_flag", "   1  ", "faible"},
      {1, "trans_battery_flag", "   7  ", "7"},
      {2, "rx_state", "   2  ", "perdue, émetteur recherché"},
      {1, "rx_state", "   0  ", "normale"},
      {1, "rain_size", "   2  ", "0,2 mm"},
      {1, "rain_size", "   3  ", "0,1 mm"},
      {1, "rain_size", "   1  ", "1"},
      // Date codes, the two-digit year read within 1970 to 2069.
      {1, "rain_storm_start_at", "270126", "27/01/2026"},
      {1, "rain_storm_last_end_at", "010170", "01/01/1970"},
      {1, "rain_storm_last_start_at", "311269", "31/12/2069"},
      {1, "rain_storm_start_at", "290224", "29/02/2024"},
      // A cell that is not what its kind needs, such as a string the gateway
      // sent, is shown as written.
      {1, "rain_storm_start_at", "290225", "290225"},
      {1, "rain_storm_start_at", " 2701 ", "2701"},
      {1, "temp", " abc  ", "abc"},
      {1, "temp", " Nan  ", "Nan"},
      {1, "temp", " 1.2.3", "1.2.3"},
      {1, "temp", "  5.  ", "5."},
      {1, "temp", "  -   ", "-"},
      {1, "solar_rad", " 8e2  ", "8e2"},
  };
  for (const Case& c : kCases) {
    // The cell is quoted in the failure message so that its padding can be seen.
    EXPECT_EQ(shown_value(row_of(c.type, c.key), c.cell), c.shown)
        << c.key << " \"" << c.cell << "\"";
  }
}

// Unlike shown_value, which falls back to the cell as written, iso_date gives no value for a cell
// without a reading, for day 32 or for month 13. The last check passes a well-formed date code
// with the row of a temperature: the row's kind decides, not the look of the digits.
TEST(ColumnLabels, IsoDates) {
  const ColumnLabel& start = row_of(1, "rain_storm_start_at");
  EXPECT_EQ(iso_date(start, "270126"), "2026-01-27");
  EXPECT_EQ(iso_date(start, " 010170 "), "1970-01-01");
  EXPECT_EQ(iso_date(start, " ---- "), std::nullopt);
  EXPECT_EQ(iso_date(start, "320126"), std::nullopt);
  EXPECT_EQ(iso_date(start, "271326"), std::nullopt);
  EXPECT_EQ(iso_date(row_of(1, "temp"), "270126"), std::nullopt);
}

// The recorder's own date code of a gateway timestamp reads back as its UTC
// date.
TEST(ColumnLabels, ReadTheRecordersDateCodes) {
  const ColumnLabel& start = row_of(1, "rain_storm_start_at");
  const std::string code = utc_date_ddmmyy(1593206161);  // 26/06/2020 21:16
  EXPECT_EQ(shown_value(start, code), "26/06/2020");
  EXPECT_EQ(iso_date(start, code), "2020-06-26");
  // One second before midnight UTC, a clock east of UTC already shows 1 January 2027, so a code
  // made from local time would fail here.
  const std::string new_year =
      utc_date_ddmmyy(1798761599);  // 31/12/2026 23:59:59
  EXPECT_EQ(iso_date(start, new_year), "2026-12-31");
}

}  // namespace
}  // namespace ventrelle::report
