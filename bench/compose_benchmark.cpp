// Micro benchmarks of what one recording run computes: parsing the document,
// the header block and the observation line, and the one-decimal format.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/document.h"
#include "format/cell_text.h"
#include "recordfile/catalogue.h"
#include "recordfile/header_block.h"
#include "recordfile/observation_line.h"
#include "station/conditions.h"

namespace {

using namespace ventrelle;

// Reads the whole file in binary mode, so that line ends and other bytes reach the parser
// unchanged. A file that cannot be opened throws instead of giving an empty document to measure.
std::string fixture(const std::string& name) {
  std::ifstream file(std::string(GATEWAY_FIXTURES) + "/" + name,
                     std::ios::binary);
  if (!file) throw std::runtime_error("missing fixture " + name);
  return {std::istreambuf_iterator<char>(file),
          std::istreambuf_iterator<char>()};
}

// A reading of the right kind for its unit code; rain_size 2 so that the
// rain counts are converted too.
Json reading(char unit, const std::string& key) {
  // Tested before the unit code, so the key decides whatever unit its table gives it.
  if (key == "rain_size") return 2;
  switch (unit) {
    case 'F':
      return 66.9;
    case 'R':
      return 45.2;
    case 'M':
      return 3.5;
    case 'D':
      return 271;
    case 'P':
      return 17;
    case 'T':
      return 1700000000;
    case 'B':
      return 29.921;
    default:
      return 0;
  }
}

// 255 records of each known type, each with every reading of its table.
std::string largest_document() {
  // 255 rounds over 4 types give 1020 records, with lsid running from 100001 to 101020, so that no
  // two records share one.
  Json conditions = Json::array();
  std::int64_t lsid = 100000;
  for (int round = 0; round < 255; ++round) {
    for (std::int32_t type_value = 1; type_value <= 4; ++type_value) {
      // Dereferenced without a check: the catalogue must know types 1 to 4.
      const RecordType& type = *find_record_type(type_value);
      Json record = Json::object();
      record["lsid"] = ++lsid;
      record["data_structure_type"] = type_value;
      // Types 1 and 2 name their transmitter too.
      if (type_value <= 2) record["txid"] = round % 8 + 1;
      // keys and units run in parallel: the unit at index i decides the sample value stored under
      // the key at index i.
      for (std::size_t i = 0; i < type.key_count; ++i) {
        record[type.keys[i]] = reading(type.units[i], type.keys[i]);
      }
      conditions.push_back(std::move(record));
    }
  }
  Json document;
  document["data"]["did"] = "001D0A700000";
  document["data"]["ts"] = 1700000000;
  document["data"]["conditions"] = std::move(conditions);
  document["error"] = nullptr;
  // Returned as text, so that this document goes through the same parsing as a fixture before it
  // is composed.
  return document.dump();
}

// The answer's data object, read as the recording run reads it.
Json data_object(const std::string& text) {
  std::optional<Json> data = read_data_object(text);
  if (!data) throw std::runtime_error("no data object");
  return std::move(*data);
}

// Shared body of the two header-and-line benchmarks. Parsing happens before the timed loop, so
// only the composing is measured.
void compose(benchmark::State& state, const std::string& text) {
  const Json data = data_object(text);
  // A reference into data, which has to stay alive and unchanged through the loop.
  const Json& conditions = member(data, "conditions");
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string header = compose_header_block(conditions);
    std::string line = compose_observation_line(data, {});
    bytes += header.size() + line.size();
    // Neither text is used beyond its size, so without these calls the compiler could drop part of
    // the work being timed.
    benchmark::DoNotOptimize(header);
    benchmark::DoNotOptimize(line);
  }
  // The throughput counts the bytes composed, header and line together, not the bytes of the JSON
  // text.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_HeaderAndLineThreeRecords(benchmark::State& state) {
  compose(state, fixture("iss-nulls-rain-size-1.json"));
}
BENCHMARK(BM_HeaderAndLineThreeRecords);

void BM_HeaderAndLine255OfEachType(benchmark::State& state) {
  compose(state, largest_document());
}
BENCHMARK(BM_HeaderAndLine255OfEachType);

// Uses the same fixture as BM_HeaderAndLineThreeRecords, so the difference between the two times
// is roughly the cost of the header block.
void BM_LineOnlyThreeRecords(benchmark::State& state) {
  const Json data = data_object(fixture("iss-nulls-rain-size-1.json"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(compose_observation_line(data, {}));
  }
}
BENCHMARK(BM_LineOnlyThreeRecords);

void BM_OneDecimal(benchmark::State& state) {
  // Mixes signs, magnitudes and rounding cases: -0.04 is nearer to zero than to -0.1, 9.96 gains a
  // digit when rounded to 10.0, and 0.15 and 2.35 have no exact binary form.
  const std::vector<double> values = {0.0,     -0.04, 0.15,    2.35,
                                      22.5,    -10.0, 1013.25, 9.96,
                                      72.5e-3, 3.05,  -41.7,   1234.56789};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(one_decimal(values[i]));
    // Goes back to 0 after the last index, 11, so values[i] stays in range for any number of
    // iterations.
    i = i + 1 == values.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneDecimal);

// The file is read once, outside the loop. Here the throughput is in bytes of input: iterations
// times the text's size.
void BM_ParseRealDocument(benchmark::State& state) {
  const std::string text = fixture("two-iss-baro-indoor.json");
  for (auto _ : state) {
    benchmark::DoNotOptimize(parse_document(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseRealDocument);

}  // namespace

BENCHMARK_MAIN();
