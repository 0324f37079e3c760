// The simulator's command line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gateway_sim {

enum class Framing { kClose, kContentLength, kChunked };

struct Trickle {
  std::size_t bytes = 1;
  std::chrono::milliseconds pause{0};
};

struct Options {
  std::string listen = "127.0.0.1";
  std::uint16_t port = 8080;
  std::optional<std::string> document_file;
  std::optional<int> status;
  std::chrono::milliseconds delay{0};
  bool silent = false;
  std::optional<Trickle> trickle;
  Framing framing = Framing::kClose;
  std::optional<std::size_t> cut_after;
  bool garbage = false;
  // The moment of the first generated readings, and how far each next answer
  // moves on; the real time when not given.
  std::optional<std::int64_t> clock_start;
  std::int64_t clock_step = 0;
  bool help = false;
};

// A command line that cannot be followed; the message names the culprit.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Accepts "--name value" and "--name=value". Throws UsageError.
Options parse_options(const std::vector<std::string>& arguments);

std::string usage_text();

}  // namespace gateway_sim
