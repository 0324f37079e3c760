// A loopback HTTP peer for tests: it answers every connection with scripted
// bytes, so tests see the exact request and control every byte and pause of
// the answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ventrelle::test_support {

struct Chunk {
  std::chrono::milliseconds pause_before{0};
  std::string bytes;
};

struct Script {
  std::vector<Chunk> chunks;
  // After the chunks (with none: after the request), send nothing more and
  // keep the connection open until the client closes it.
  bool then_stall = false;
  // Answer once the request has arrived without reading it, then close: the
  // unread bytes make the kernel reset the connection after the answer.
  bool leave_request_unread = false;
};

// 200 answers with the body framed by the close, by Content-Length, or in
// chunks of `chunk_size` bytes.
Script close_delimited(const std::string& body);
Script with_content_length(const std::string& body);
Script chunked(const std::string& body, std::size_t chunk_size = 64);
// An answer with the given raw head and body bytes (the head as written,
// e.g. "HTTP/1.1 404 Not Found\r\n\r\n").
Script raw(const std::string& bytes);

class FakeGateway {
 public:
  // Listens on `address`:`port` (port 0: an ephemeral one). Throws when it
  // cannot bind.
  explicit FakeGateway(Script script, const std::string& address = "127.0.0.1",
                       std::uint16_t port = 0);
  ~FakeGateway();
  FakeGateway(const FakeGateway&) = delete;
  FakeGateway& operator=(const FakeGateway&) = delete;

  std::uint16_t port() const;
  // "127.0.0.1:PORT"
  std::string address() const;
  // The request bytes of every connection so far, up to the empty line.
  std::vector<std::string> requests() const;
  // For each stalled connection that the client has closed: how long it
  // waited after the last byte it was sent (or after its request) before
  // closing, as this end saw it, whatever the client's start cost. Waits a
  // few seconds at most for `count` of them, as a client that has just ended
  // may not have been seen closing yet.
  std::vector<std::chrono::milliseconds> waits_before_close(
      std::size_t count) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A loopback listener that never accepts, its backlog filled so that further
// connection attempts get no answer at all.
class UnansweredListener {
 public:
  UnansweredListener();
  ~UnansweredListener();
  UnansweredListener(const UnansweredListener&) = delete;
  UnansweredListener& operator=(const UnansweredListener&) = delete;
  // False when this system answers connections beyond the backlog anyway.
  bool filled() const { return filled_; }
  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  bool filled_ = false;
  std::vector<int> clients_;
};

// A gateway on 127.0.0.1:80, waiting a few seconds while another test holds
// the port; nullptr with the reason in `why` when it cannot be had.
std::unique_ptr<FakeGateway> gateway_on_port_80(const Script& script,
                                                std::string& why);

}  // namespace ventrelle::test_support
