// The report's kept text of the months: whatever it holds, each month read
// from it is written back as text that reads as the same month.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "report/climate/climate.h"
#include "report/climate/climate_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace ventrelle::report;
  const std::vector<MonthClimate> months = parse_climate_lines(
      std::string_view(reinterpret_cast<const char*>(data), size));
  for (const MonthClimate& month : months) {
    if (parse_climate_lines(compose_climate_lines(month)) !=
        std::vector<MonthClimate>{month}) {
      __builtin_trap();
    }
  }
  return 0;
}
