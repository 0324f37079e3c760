// The listening side: accepts connections and serves them concurrently on
// one thread until SIGINT or SIGTERM.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "answer.h"

namespace gateway_sim {

// The address or port cannot be listened on; the message says why.
class ListenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Responder =
    std::function<Answer(std::string_view method, std::string_view target)>;

// Prints "listening on ADDRESS:PORT" on standard output once ready, logs
// each request line on standard error, and returns after a stop signal.
// Throws ListenError.
void serve(const std::string& address, std::uint16_t port,
           const Responder& respond);

}  // namespace gateway_sim
