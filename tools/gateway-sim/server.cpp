/*
 * Runs a small HTTP server on one io_context. The listener hands each accepted socket to a
 * Connection, which reads a single request, asks the Responder for an Answer and writes its
 * segments in order. A connection is kept alive by the shared pointers in its pending handlers and
 * goes away with the last of them. One thread runs the handlers, so their state needs no locks,
 * but a slow Responder holds up every client. The Responder is kept by reference and must outlive
 * the run.
 */
#include "server.h"

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <utility>

namespace gateway_sim {

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// Time for the client to read the end of the answer and close its side.
constexpr auto kLinger = std::chrono::seconds(5);
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

// Brackets keep the colons of an IPv6 address apart from the port, as in "[::1]:8080".
std::string endpoint_text(const tcp::endpoint& endpoint) {
  const std::string host = endpoint.address().to_string();
  return (endpoint.address().is_v6() ? "[" + host + "]" : host) + ":" +
         std::to_string(endpoint.port());
}

// Copies no text: the result is valid only as long as the request it points into.
std::string_view view(boost::beast::string_view text) {
  return {text.data(), text.size()};
}

// Has to be made with std::make_shared, because start calls shared_from_this. After the request,
// send_next and write_next take turns until the segments run out and finish is called; a silent
// answer goes straight to read_until_closed.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, const Responder& respond)
      : socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        respond_(respond) {
    // The client may be gone already, and then the endpoint cannot be read.
    error_code error;
    const tcp::endpoint peer = socket_.remote_endpoint(error);
    peer_ = error ? "?" : endpoint_text(peer);
  }

  void start() {
    http::async_read(
        socket_, buffer_, request_,
        [self = shared_from_this()](error_code error, std::size_t) {
          self->on_request(error);
        });
  }

 private:
  void on_request(error_code error) {
    if (error) {
      // A client that closes without sending a request is not worth a log line.
      if (error != http::error::end_of_stream) {
        std::cerr << peer_ << " unreadable request: " << error.message()
                  << '\n';
      }
      close();
      return;
    }
    const auto& request = request_.get();
    std::cerr << peer_ << ' ' << request.method_string() << ' '
              << request.target() << " HTTP/" << request.version() / 10 << '.'
              << request.version() % 10 << '\n';
    answer_ = respond_(view(request.method_string()), view(request.target()));
    if (answer_.silent) {
      // No timer is set here, so the connection stays open until the client closes it or reading
      // fails.
      read_until_closed();
    } else {
      send_next();
    }
  }

  // An answer without segments goes straight to finish. A pause of zero skips the timer.
  void send_next() {
    if (next_ == answer_.segments.size()) {
      finish();
      return;
    }
    const auto pause = answer_.segments[next_].pause_before;
    if (pause.count() == 0) {
      write_next();
      return;
    }
    timer_.expires_after(pause);
    timer_.async_wait([self = shared_from_this()](error_code error) {
      if (!error) self->write_next();
    });
  }

  void write_next() {
    // asio::buffer copies nothing; the bytes stay in answer_, which must not change while a write
    // is pending.
    asio::async_write(
        socket_, asio::buffer(answer_.segments[next_].bytes),
        [self = shared_from_this()](error_code error, std::size_t) {
          if (error) {
            self->close();
            return;
          }
          ++self->next_;
          self->send_next();
        });
  }

  // Half-closing ends a close-delimited body while whatever the client still
  // sends is read, so that closing does not reset the connection under it.
  void finish() {
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    // Limits the wait for a client that never closes. When the time is up, close ends the pending
    // read, whose handler calls close once more without effect.
    timer_.expires_after(kLinger);
    timer_.async_wait([self = shared_from_this()](error_code error) {
      if (!error) self->close();
    });
    read_until_closed();
  }

  // What arrives is thrown away; the end of the stream counts as an error and ends the loop.
  void read_until_closed() {
    socket_.async_read_some(
        asio::buffer(scratch_),
        [self = shared_from_this()](error_code error, std::size_t) {
          if (error) {
            self->close();
          } else {
            self->read_until_closed();
          }
        });
  }

  // Cancelling the timer makes its handler let go of its shared pointer at once; otherwise the
  // object would stay until the linger time is over.
  void close() {
    error_code ignored;
    timer_.cancel();
    socket_.close(ignored);
  }

  // Must stay ahead of timer_, which is built from this socket's executor.
  tcp::socket socket_;
  asio::steady_timer timer_;
  const Responder& respond_;
  std::string peer_;
  boost::beast::flat_buffer buffer_;
  http::request_parser<http::string_body> request_;
  Answer answer_;
  std::size_t next_ = 0;
  std::array<char, 4096> scratch_{};
};

// Its handlers hold a plain this, so the listener must stay in place while io runs.
class Listener {
 public:
  Listener(asio::io_context& io, const Responder& respond)
      : acceptor_(io), retry_(io), respond_(respond) {}

  void open(const tcp::endpoint& endpoint) {
    const std::string where = "cannot listen on " + endpoint_text(endpoint);
    error_code error;
    acceptor_.open(endpoint.protocol(), error);
#ifndef _WIN32
    // Lets a restarted simulator take its port back at once; on Windows the
    // same option would let two listeners share a port.
    if (!error) acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
#endif
    // Each step runs only if those before it succeeded, so error keeps the first failure.
    if (!error) acceptor_.bind(endpoint, error);
    if (!error)
      acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error == asio::error::address_in_use) {
      throw ListenError(where + ": port " + std::to_string(endpoint.port()) +
                        " is already in use");
    }
    if (error == asio::error::access_denied) {
      throw ListenError(where + ": " + error.message() +
                        " (ports below 1024 need administrator rights)");
    }
    if (error) throw ListenError(where + ": " + error.message());
  }

  // Gives the port really bound, which matters when port 0 was asked for.
  tcp::endpoint local_endpoint() const { return acceptor_.local_endpoint(); }

  void accept() {
    acceptor_.async_accept([this](error_code error, tcp::socket socket) {
      if (error == asio::error::operation_aborted) return;
      if (error) {
        // Out of descriptors, say: try again later rather than spin.
        std::cerr << "accept failed: " << error.message() << '\n';
        retry_.expires_after(kAcceptRetry);
        retry_.async_wait([this](error_code failed) {
          if (!failed) accept();
        });
        return;
      }
      // The pointer made here is dropped after start; the pending read then owns the connection.
      std::make_shared<Connection>(std::move(socket), respond_)->start();
      accept();
    });
  }

 private:
  tcp::acceptor acceptor_;
  asio::steady_timer retry_;
  const Responder& respond_;
};

}  // namespace

// The address must be a numeric IP address: make_address throws its own error, not ListenError,
// for other text.
void serve(const std::string& address, std::uint16_t port,
           const Responder& respond) {
  asio::io_context io;
  Listener listener(io, respond);
  // Before the ready line, so that a signal sent on seeing it is handled.
  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&io](error_code error, int number) {
    if (error) return;
    std::cerr << "stopping on signal " << number << '\n';
    io.stop();
  });
  listener.open({asio::ip::make_address(address), port});
  std::cout << "listening on " << endpoint_text(listener.local_endpoint())
            << std::endl;
  // Clients that connect between the ready line and this call wait in the listen queue.
  listener.accept();
  io.run();
}

}  // namespace gateway_sim
