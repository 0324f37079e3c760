/*
 * Checks the bytes composed from a parsed gateway document: a header block of seven lines and,
 * below it, one observation line, both resting on a catalogue of record types, keys and titles.
 * Small helpers wrap record text in a document, call a composer and cut its result into lines or
 * cells, so that expectations can stand as literal bytes. The golden tests share one fixture,
 * which loads a document and its expected file before the test body runs. Tables of short records
 * then cover unit conversion, odd values and failures one at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "document/document.h"
#include "failure/failure.h"
#include "recordfile/catalogue.h"
#include "recordfile/header_block.h"
#include "recordfile/observation_line.h"

namespace ventrelle {
namespace {

// The date separator comes first, then the time separator: 28/06/2020 11:18. The label column test
// swaps in '-' and '.' to show that neither is fixed in the composer.
constexpr DateTimeSeparators kFrench{'/', ':'};

// Binary mode keeps CR LF as stored, which the byte comparisons need. A file that cannot be opened
// is recorded as a failure but still returns empty text, so the caller carries on; the golden
// fixture then stops at its count of lines.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits after every CR LF; a text not ending with one is a failure.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      // Not fatal, so the complete lines found so far are still returned and the unterminated rest
      // is dropped. Callers check the count before they index the result.
      ADD_FAILURE() << "unterminated line: " << text.substr(start);
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Every cell, the last one included, is closed by a semicolon, so counting semicolons counts cells
// without adding one.
std::size_t cell_count(const std::string& line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), ';'));
}

// A document holding one data object with these records.
Json data_with(const std::string& records,
               const std::string& ts = "1593335885") {
  // Both arguments are pasted in as raw JSON. Empty records give an empty conditions array, and
  // several records need their own commas between them.
  return member(parse_document(R"({"data":{"ts":)" + ts + R"(,"conditions":[)" +
                               records + "]}}"),
                "data");
}

// The observation line without its label column and line end.
std::string reading_cells(const std::string& records) {
  const std::string line =
      compose_observation_line(data_with(records), kFrench);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  // The label column is 16 characters and its semicolon, hence 17; taking off the CR LF as well
  // gives 19. A record without tabled keys leaves a line of exactly 19 bytes and so an empty
  // result.
  return line.substr(17, line.size() - 19);
}

// For types the catalogue holds, 1 to 4: EXPECT_NE records a null pointer but does not leave the
// function, and the return dereferences it. Types expected to be absent go to find_record_type
// directly.
const RecordType& type_of(std::int32_t type) {
  const RecordType* found = find_record_type(type);
  EXPECT_NE(found, nullptr);
  return *found;
}

// Rows count from 1, as in the printed title rows; row 4 holds the unit. For a key not found,
// value_or(0) keeps the index in range after the failure has been recorded.
const char* title(std::int32_t type, int row, const char* key) {
  const RecordType& record_type = type_of(type);
  const auto index = find_key(record_type, key);
  EXPECT_TRUE(index.has_value()) << key;
  return record_type.titles[row - 1][index.value_or(0)];
}

TEST(Catalogue, KnowsTypesOneToFourWithUniqueKeys) {
  const std::size_t expected[] = {39, 12, 3, 4};
  for (std::int32_t type = 1; type <= 4; ++type) {
    const RecordType& record_type = type_of(type);
    EXPECT_EQ(record_type.type, type);
    EXPECT_EQ(record_type.key_count, expected[type - 1]);
    for (std::size_t i = 0; i < record_type.key_count; ++i) {
      // This also proves the keys unique: a key tabled twice would be found at one index only, and
      // the comparison at the other would fail.
      EXPECT_EQ(find_key(record_type, record_type.keys[i]), i);
    }
  }
  for (std::int32_t other : {0, -1, 5, 255}) {
    EXPECT_EQ(find_record_type(other), nullptr) << other;
  }
}

TEST(Catalogue, UnitLabelsAreStoredBytes) {
  const std::string celsius = title(1, 4, "temp");
  // Seven bytes fill six columns, because the degree sign takes two bytes in UTF-8. The literal is
  // split before the C, since a hex escape takes in every hex digit that follows it and would
  // swallow that letter.
  EXPECT_EQ(celsius,
            "  \xC2\xB0"
            "C  ");
  EXPECT_EQ(celsius.size(), 7u);
  EXPECT_EQ(std::string(title(2, 4, "temp_1")), celsius);
  EXPECT_EQ(std::string(title(4, 4, "heat_index_in")), celsius);
  const std::string watts = title(1, 4, "solar_rad");
  EXPECT_EQ(watts, " W/m\xC2\xB2 ");
  EXPECT_EQ(watts.size(), 7u);
  // The two storm date columns have a unit label of four blanks, not six, so a label's width
  // cannot be assumed.
  EXPECT_EQ(std::string(title(1, 4, "rain_storm_last_start_at")), "    ");
  EXPECT_EQ(std::string(title(1, 4, "rain_storm_last_end_at")), "    ");
  EXPECT_EQ(std::string(title(1, 2, "wind_dir_scalar_avg_last_10_min")),
            "_dirav");
  EXPECT_EQ(std::string(title(1, 2, "rain_size")), "size");
}

TEST(Catalogue, KeySearchIsExactAndPerType) {
  const RecordType& iss = type_of(1);
  const RecordType& leaf = type_of(2);
  EXPECT_EQ(find_key(iss, "temp"), 0u);
  EXPECT_EQ(find_key(iss, "rain_storm_last_end_at"), 38u);
  EXPECT_EQ(find_key(iss, "Temp"), std::nullopt);
  EXPECT_EQ(find_key(iss, "TEMP"), std::nullopt);
  EXPECT_EQ(find_key(iss, "tem"), std::nullopt);
  EXPECT_EQ(find_key(iss, "temp_"), std::nullopt);
  EXPECT_EQ(find_key(iss, ""), std::nullopt);
  // The embedded NUL must count as part of the name. A comparison that stopped at it would take
  // this for "temp".
  EXPECT_EQ(find_key(iss, std::string_view("temp\0x", 6)), std::nullopt);
  EXPECT_EQ(find_key(iss, "temp_in"), std::nullopt);
  EXPECT_EQ(find_key(iss, "rx_state"), 31u);
  EXPECT_EQ(find_key(leaf, "rx_state"), 10u);
  EXPECT_EQ(find_key(iss, "trans_battery_flag"), 32u);
  EXPECT_EQ(find_key(leaf, "trans_battery_flag"), 11u);
  EXPECT_EQ(find_key(leaf, "temp"), std::nullopt);
  EXPECT_EQ(iss.units[*find_key(iss, "rain_size")], 'I');
  // A search begun further on still finds keys before its start.
  EXPECT_EQ(find_key(iss, "temp", 5), 0u);
  EXPECT_EQ(find_key(iss, "rain_storm_last_end_at", 38), 38u);
  // 39 is the key count, one past the last index. Such a start is allowed and wraps round to the
  // beginning, while the absent key below shows that the wrapped search also ends.
  EXPECT_EQ(find_key(iss, "hum", 39), 1u);
  EXPECT_EQ(find_key(iss, "temp_in", 7), std::nullopt);
}

// The factor turns a count into the printed amount: a count of 9 gives 1.8 for size 2 and 0.9 for
// size 3. For the other sizes the result is empty and the rain cells show dashes.
TEST(Catalogue, OnlyCollectorSizesTwoAndThreeConvert) {
  EXPECT_EQ(rain_size_factor(2), 0.2);
  EXPECT_EQ(rain_size_factor(3), 0.1);
  for (std::int32_t size : {0, 1, 4, 5, -1}) {
    EXPECT_EQ(rain_size_factor(size), std::nullopt) << size;
  }
}

struct GoldenCase {
  const char* document;
  const char* expected;
};

// Found by GoogleTest through the argument's namespace, so it must stay beside the type. Failures
// then name the document instead of dumping the struct's bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.document; }

// The two aliases below give each composer a suite name of its own over this one fixture, so both
// run on the same documents and expected files.
class RecordFileGolden : public ::testing::TestWithParam<GoldenCase> {
 protected:
  void SetUp() override {
    document_ = parse_document(read_bytes(GetParam().document));
    expected_ = lines_of(read_bytes(GetParam().expected));
    // Seven header lines and one observation line. Being fatal, the check keeps the test body from
    // running, which matters because the bodies index up to expected_[7].
    ASSERT_EQ(expected_.size(), 8u);
    // The golden files are kept square: every line has the same cells.
    for (const std::string& line : expected_) {
      EXPECT_EQ(cell_count(line), cell_count(expected_[0])) << line;
    }
  }

  Json document_;
  // Held without line ends; the tests add the CR LF again before comparing bytes.
  std::vector<std::string> expected_;
};

using HeaderBlockGolden = RecordFileGolden;
using ObservationLineGolden = RecordFileGolden;

TEST_P(HeaderBlockGolden, MatchesFileBytes) {
  std::string expected;
  for (std::size_t i = 0; i < 7; ++i) expected += expected_[i] + "\r\n";
  EXPECT_EQ(
      compose_header_block(member(member(document_, "data"), "conditions")),
      expected);
}

TEST_P(ObservationLineGolden, MatchesFileBytes) {
  const std::string line =
      compose_observation_line(member(document_, "data"), kFrench);
  EXPECT_EQ(line, expected_[7] + "\r\n");
  EXPECT_EQ(cell_count(line), cell_count(expected_[5]));
}

// Each entry pairs a document with its golden file, and both suites run all the pairs. The folder
// macros must expand to string literals, as they are joined to the names by adjacency.
const GoldenCase kGoldenCases[] = {
    {GATEWAY_FIXTURES "/two-iss-baro-indoor.json",
     TEST_FIXTURES "/golden/two-iss-baro-indoor.txt"},
    {GATEWAY_FIXTURES "/five-transmitters-leaf-soil.json",
     TEST_FIXTURES "/golden/five-transmitters-leaf-soil.txt"},
    {GATEWAY_FIXTURES "/iss-nulls-rain-size-1.json",
     TEST_FIXTURES "/golden/iss-nulls-rain-size-1.txt"},
    // Unknown type 5, unknown members, strings with ";" and a line break,
    // readings out of table order, lsids beyond 32 bits.
    {TEST_FIXTURES "/golden/unknown-type-and-members.json",
     TEST_FIXTURES "/golden/unknown-type-and-members.txt"},
};

INSTANTIATE_TEST_SUITE_P(, HeaderBlockGolden,
                         ::testing::ValuesIn(kGoldenCases));
INSTANTIATE_TEST_SUITE_P(, ObservationLineGolden,
                         ::testing::ValuesIn(kGoldenCases));

// Conditions that are empty or hold only unknown types raise NothingToTitle, whereas the
// observation line accepts an empty array and prints its label alone.
TEST(HeaderBlock, TitlesNothingWithoutARecordOfAKnownType) {
  EXPECT_THROW(compose_header_block(Json::array()), NothingToTitle);
  EXPECT_THROW(compose_header_block(member(
                   data_with(R"({"lsid":1,"data_structure_type":5,"temp":1})"),
                   "conditions")),
               NothingToTitle);
}

// The ordinal counts records of one type and widens as it grows; an eight-bit counter would wrap
// to 0 at the last record. Temp and hum give each record two columns, matching its two label
// cells, so the first two lines both come to 1 + 2 * 256 = 513 cells.
TEST(HeaderBlock, OrdinalsGrowPastNineAndPast255) {
  std::string records;
  for (int i = 1; i <= 256; ++i) {
    if (i > 1) records += ',';
    records += R"({"lsid":)" + std::to_string(i) +
               R"(,"data_structure_type":1,"txid":1,"temp":null,"hum":null})";
  }
  const std::vector<std::string> lines =
      lines_of(compose_header_block(member(data_with(records), "conditions")));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_NE(lines[0].find(";ISS 9 ;9;ISS 10 ;10;ISS 11 ;11;"),
            std::string::npos);
  EXPECT_NE(lines[0].find(";ISS 255 ;255;ISS 256 ;256;"), std::string::npos);
  EXPECT_EQ(cell_count(lines[0]), cell_count(lines[1]));
}

TEST(HeaderBlock, NarrowRecordKeepsItsTwoLabelCells) {
  const Json data = data_with(
      R"({"lsid":7,"data_structure_type":3,"bar_trend":0.06,"note":null},)"
      R"({"lsid":8,"data_structure_type":4})");
  const std::vector<std::string> lines =
      lines_of(compose_header_block(member(data, "conditions")));
  ASSERT_EQ(lines.size(), 7u);
  // Name and lsid take two cells per record even if it has fewer readings. Here one reading and
  // none still give 1 + 2 + 2 = 5 cells in this line and in the rules, while the title rows hold
  // just the label column and bar_trend, 2 cells. The untabled "note" adds no column.
  EXPECT_EQ(lines[0], "                ;BARO 1;7;INTE 1;8;");
  EXPECT_EQ(lines[1], "----------------;------;------;------;------;");
  EXPECT_EQ(lines[2], "   Date/Heure   ; bar  ;");
  EXPECT_EQ(lines[3], "                ; trend;");
  EXPECT_EQ(lines[4], "                ;      ;");
  EXPECT_EQ(lines[5], "                ; hPa  ;");
  EXPECT_EQ(lines[6], lines[1]);
  EXPECT_EQ(reading_cells(R"({"lsid":7,"data_structure_type":3,)"
                          R"("bar_trend":0.06,"note":null})"),
            " 2.0  ;");
}

TEST(HeaderBlock, MissingIdentificationFails) {
  const struct {
    const char* records;
    const char* message;
  } cases[] = {
      {R"({"lsid":1,"temp":50})",
       R"(Unknown object member: "data_structure_type")"},
      {R"({"data_structure_type":3,"bar_trend":1})",
       R"(Unknown object member: "lsid")"},
      {R"({"lsid":null,"data_structure_type":4})",
       "Cannot convert data from Null value"},
  };
  // ADD_FAILURE is reached only when nothing is thrown. An exception that is not a Failure leaves
  // the loop and fails the whole test.
  for (const auto& c : cases) {
    try {
      compose_header_block(member(data_with(c.records), "conditions"));
      ADD_FAILURE() << c.records;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), c.message) << c.records;
    }
  }
  // Other types need no lsid.
  EXPECT_NO_THROW(compose_header_block(member(
      data_with(
          R"({"data_structure_type":5},{"lsid":1,"data_structure_type":4})"),
      "conditions")));
}

// Owns its strings, unlike GoldenCase, because the records are put together at run time.
struct CellCase {
  std::string records;
  std::string cells;
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << c.records; }

class ObservationLineCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(ObservationLineCells, ConvertsByUnitCode) {
  EXPECT_EQ(reading_cells(GetParam().records), GetParam().cells)
      << GetParam().records;
}

// The comma before the members is unconditional, so they must not be empty or the JSON would end
// in a stray comma.
std::string record(int type, const std::string& members) {
  return R"({"lsid":1,"data_structure_type":)" + std::to_string(type) + "," +
         members + "}";
}

std::string indoor(const std::string& members) { return record(4, members); }
std::string baro(const std::string& members) { return record(3, members); }
// An ISS record without rain_size fails to compose, so the size is a parameter here, and its own
// cell opens the expected text of these cases. The txid yields no cell.
std::string iss(int rain_size, const std::string& members) {
  return record(1, R"("txid":1,"rain_size":)" + std::to_string(rain_size) +
                       "," + members);
}

// Wind speeds are rounded to a whole number, halves to even, before conversion: 2.5 becomes 2 and
// prints 3.2, 3.5 becomes 4 and prints 6.4. Temperatures keep their fraction: (72.5 - 32) * 5 / 9
// = 22.5, and 31.95 gives -0.0 with its sign. Cells follow the order of the record's members, not
// of the table. In texts, semicolons and control characters turn into blanks, so that a value
// cannot open a new cell or line, and 70 characters are cut to 64.
INSTANTIATE_TEST_SUITE_P(
    , ObservationLineCells,
    ::testing::Values(
        CellCase{indoor(R"("temp_in":72.5)"), " 22.5 ;"},
        CellCase{indoor(R"("temp_in":14)"), " -10.0;"},
        CellCase{indoor(R"("temp_in":32)"), " 0.0  ;"},
        CellCase{indoor(R"("temp_in":31.95)"), " -0.0 ;"},
        CellCase{indoor(R"("hum_in":55)"), " 55.0 ;"},
        CellCase{iss(0, R"("uv_index":3.05)"), "   0  ; 3.0  ;"},
        CellCase{iss(0, R"("wind_speed_last":2.5)"), "   0  ; 3.2  ;"},
        CellCase{iss(0, R"("wind_speed_last":3.5)"), "   0  ; 6.4  ;"},
        CellCase{iss(0, R"("wind_dir_last":360)"), "   0  ;   N  ;"},
        CellCase{iss(0, R"("wind_dir_last":361)"), "   0  ; - -  ;"},
        CellCase{iss(0, R"("rx_state":-1,"solar_rad":802)"),
                 "   0  ;  -1  ; 802  ;"},
        CellCase{iss(2, R"("rainfall_daily":9)"), "   2  ; 1.8  ;"},
        CellCase{iss(3, R"("rainfall_daily":9)"), "   3  ; 0.9  ;"},
        CellCase{iss(1, R"("rainfall_daily":9)"), "   1  ; ---- ;"},
        CellCase{iss(0, R"("rainfall_daily":9)"), "   0  ; ---- ;"},
        CellCase{iss(4, R"("rainfall_daily":9)"), "   4  ; ---- ;"},
        // Not even read: no integer read accepts this value.
        CellCase{iss(1, R"("rain_storm":1e300)"), "   1  ; ---- ;"},
        CellCase{iss(2, R"("rain_storm":null)"), "   2  ; ---- ;"},
        CellCase{iss(0, R"("rain_storm_start_at":1593206161)"),
                 "   0  ;260620;"},
        CellCase{iss(0, R"("rain_storm_start_at":4102444800)"),
                 "   0  ;010100;"},
        CellCase{iss(0, R"("rain_storm_start_at":null)"), "   0  ; ---- ;"},
        CellCase{baro(R"("bar_trend":0.06)"), " 2.0  ;"},
        CellCase{baro(R"("bar_sea_level":29.909)"), "1012.8;"},
        CellCase{baro(R"("bar_trend":-0.007)"), " -0.2 ;"},
        // Every tabled key gives one cell whatever its value.
        CellCase{indoor(R"("temp_in":"n/a","hum_in":true,"dew_point_in":[1],)"
                        R"("heat_index_in":{"a":1})"),
                 " n/a  ; ---- ; ---- ; ---- ;"},
        CellCase{indoor(R"("hum_in":"a;b\r\nc","temp_in":"\u00e9;")"),
                 "a b  c; \xC3\xA9   ;"},
        // Nor reach a terminal, nor make every line huge.
        CellCase{indoor(R"("hum_in":"\u0000\u001b[2J\u007f","temp_in":")" +
                        std::string(70, 'x') + R"(")"),
                 "  [2J ;" + std::string(64, 'x') + ";"},
        // Untabled or differently cased names give none.
        CellCase{indoor(R"("Temp_in":70,"extra":null,"note":"x;y",)"
                        R"("temp_in":50)"),
                 " 10.0 ;"},
        CellCase{record(5, R"("temp":70,"x":null,"y":"a")"), ""},
        CellCase{record(0, R"("temp":70,"x":null,"y":"a")"), ""},
        // The leaf-and-soil table, not the ISS one, applies to type 2.
        CellCase{record(2, R"("txid":1,"temp":70,"temp_1":50,)"
                           R"("wet_leaf_1":15.0,"rx_state":0)"),
                 " 10.0 ;  15  ;   0  ;"}));

// The timestamps are UTC seconds but the labels are local time: 09:18:05 UTC in June prints 11:18,
// two hours ahead, and 22:28:28 in February prints 23.28, one hour ahead. Seconds are dropped, not
// rounded.
TEST(ObservationLine, LabelColumnAndEmptyConditions) {
  EXPECT_EQ(compose_observation_line(data_with(""), kFrench),
            "28/06/2020 11:18;\r\n");
  EXPECT_EQ(compose_observation_line(data_with("", "1582669708"), {'-', '.'}),
            "25-02-2020 23.28;\r\n");
  // Beyond 2038: the timestamp keeps all its bits.
  EXPECT_EQ(compose_observation_line(data_with("", "4102444800"), kFrench),
            "01/01/2100 01:00;\r\n");
}

// A failure in any record yields no line at all: in the last case the first record is good, its
// text "x" being no error, yet the second one's wind speed ends the call. That speed has to pass
// through an integer, which 1e300 does not fit. The third case shows that type 1 needs rain_size
// even when it carries no rain reading.
TEST(ObservationLine, FailuresPropagate) {
  const struct {
    Json data;
    const char* message;
  } cases[] = {
      {member(parse_document(R"({"data":{"conditions":[]}})"), "data"),
       R"(Unknown object member: "ts")"},
      {member(parse_document(R"({"data":{"ts":null,"conditions":[]}})"),
              "data"),
       "Cannot convert data from Null value"},
      {data_with(R"({"lsid":1,"data_structure_type":1,"temp":50})"),
       R"(Unknown object member: "rain_size")"},
      {data_with(R"({"lsid":1,"data_structure_type":1,"rain_size":null})"),
       "Cannot convert data from Null value"},
      {data_with(R"({"lsid":1,"temp_in":50})"),
       R"(Unknown object member: "data_structure_type")"},
      {data_with(R"({"lsid":1,"data_structure_type":4,"temp_in":"x"},)"
                 R"({"lsid":1,"data_structure_type":1,"rain_size":2,)"
                 R"("wind_speed_last":1e300})"),
       "Value out of integer range"},
  };
  for (const auto& c : cases) {
    try {
      compose_observation_line(c.data, kFrench);
      ADD_FAILURE() << c.message;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), c.message);
    }
  }
}

}  // namespace
}  // namespace ventrelle
