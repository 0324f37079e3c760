// The reader of the gateway's answer: the status line, the head and the
// body's framing, from bytes in pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ventrelle {

// The most an answer may hold: its head, and also any chunk-size line or
// trailer, which the parser does not bound itself; and its body.
inline constexpr std::size_t kResponseHeadLimit = 64 * 1024;
inline constexpr std::uint64_t kResponseBodyLimit = 8 * 1024 * 1024;

// The failure of every receive that gives no usable answer.
inline constexpr char kReadError[] = "Error reading data from socket";

// Reads the answer to the gateway request from its bytes as they arrive, in
// pieces of any size, so that the same code serves a socket and any other
// source. A head that is not HTTP, a status other than 200, a malformed head
// or chunk, or a part over its limit throws the RequestError that http_get
// reports, quoting what the peer sent with `shown`; the reader is not used
// after that. Chunk-size lines may end with a bare LF, as head lines may.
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

  // The peer has reset the connection: where only the close could end the
  // body, the reset ends it too, as finish_at_end_of_stream; a head or a
  // body by Content-Length or chunks cut short by it throws.
  std::string finish_at_reset();

  // The complete body, moved out: only once feed has returned true.
  std::string body();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ventrelle
