// One HTTP/1.1 GET of an "http://" URL on a fresh connection, as the gateway
// expects it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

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

// Reads the answer to that request from its bytes as they arrive, in pieces
// of any size, so that the same code serves a socket and any other source.
// A head that is not HTTP, a status other than 200, a malformed head or
// chunk, or a part over its limit (64 KiB of head, 8 MiB of body) throws the
// RequestError that http_get reports; the reader is not used after that.
class ResponseReader {
 public:
  ResponseReader();
  ~ResponseReader();
  ResponseReader(const ResponseReader&) = delete;
  ResponseReader& operator=(const ResponseReader&) = delete;

  // Takes the next bytes received. True once the body is complete; bytes
  // after its end, and any fed later, are ignored.
  bool feed(std::string_view bytes);

  // The peer has closed the connection: the body as received, a body cut
  // short counting as received. Throws when the head never completed.
  std::string finish_at_end_of_stream();

  // The complete body, moved out: only once feed has returned true.
  std::string body();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ventrelle
