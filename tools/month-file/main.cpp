// Writes a monthly file as the recorder would have written it from the
// simulated gateway: month-file START_TS COUNT STEP_SECONDS > WLL_yyyy-mm.txt.
// For the report's fixtures and benchmark.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "recordfile/header_block.h"
#include "recordfile/observation_line.h"
#include "weather.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: month-file START_TS COUNT STEP_SECONDS\n");
    return 2;
  }
  const std::int64_t start = std::strtoll(argv[1], nullptr, 10);
  const std::int64_t count = std::strtoll(argv[2], nullptr, 10);
  const std::int64_t step = std::strtoll(argv[3], nullptr, 10);
  std::string out;
  for (std::int64_t i = 0; i < count; ++i) {
    const ventrelle::Json document =
        gateway_sim::conditions_document(start + i * step);
    const ventrelle::Json& data = document.at("data");
    if (i == 0) out += ventrelle::compose_header_block(data.at("conditions"));
    out += ventrelle::compose_observation_line(data, {'/', ':'});
    if (out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
