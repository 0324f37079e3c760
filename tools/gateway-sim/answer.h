// The bytes sent back for one request, and the pauses between them, as the
// command line asks.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace gateway_sim {

struct Segment {
  std::chrono::milliseconds pause_before{0};
  std::string bytes;
};

struct Answer {
  bool silent = false;
  // Sent in order; the connection is closed after the last one.
  std::vector<Segment> segments;
};

// The moment each generated document describes: the real time, or the
// simulated clock of --clock and --step, which moves on once per document.
class ReadingsClock {
 public:
  explicit ReadingsClock(const Options& options);
  std::int64_t next();

 private:
  std::optional<std::int64_t> next_;
  std::int64_t step_ = 0;
};

// `document` holds the bytes of --document when given.
Answer answer_request(const Options& options,
                      const std::optional<std::string>& document,
                      std::string_view method, std::string_view target,
                      ReadingsClock& clock);

}  // namespace gateway_sim
