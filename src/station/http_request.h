// One HTTP/1.1 GET of an "http://" URL on a fresh connection, as the gateway
// expects it.
#pragma once

#include <chrono>
#include <string>

namespace ventrelle {

struct RequestTimeouts {
  // Bounds name resolution and connection, applied in whole seconds.
  std::chrono::milliseconds connect;
  // Bounds each single send or receive.
  std::chrono::milliseconds io;
  // Bounds the whole exchange after the connection, so that a peer trickling
  // bytes just within `io` cannot hold a scheduled run for days.
  std::chrono::milliseconds whole = std::chrono::minutes(1);
};

// Sends "GET <path> HTTP/1.1" with only the Host and "Connection: close"
// headers and returns the body of a 200 answer (chunked, by Content-Length or
// up to the close; a body cut short by the peer is returned as received).
// Any other outcome throws a RequestError whose message says what failed.
std::string http_get(const std::string& url, RequestTimeouts timeouts);

}  // namespace ventrelle
