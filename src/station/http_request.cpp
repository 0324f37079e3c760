#include "station/http_request.h"

#include <algorithm>
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "failure/failure.h"
#include "format/quoted_text.h"
#include "station/http_response.h"

namespace ventrelle {

namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

const char kWriteError[] = "Stream write error";

struct Destination {
  std::string host;         // as written, brackets included
  std::string port_digits;  // as written; empty when the URL names no port
  std::string path;

  std::string host_header() const {
    return port_digits.empty() ? host : host + ':' + port_digits;
  }
  std::string port_text() const {
    if (port_digits.empty()) return "80";
    const auto first = port_digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : port_digits.substr(first);
  }
  // 0 when the port cannot be connected to.
  std::uint16_t port() const {
    const std::string text = port_text();
    if (text.size() > 5) return 0;
    const unsigned long value = std::stoul(text);
    return value > 65535 ? 0 : static_cast<std::uint16_t>(value);
  }
  std::string where() const { return visible(host) + ':' + port_text(); }
};

std::string resolution_failure(const std::string& host) {
  return "Host name resolution for \"" + visible(host) + "\" failed.";
}

std::string duration_text(std::chrono::milliseconds length) {
  return length.count() % 1000 == 0
             ? std::to_string(length.count() / 1000) + " s"
             : std::to_string(length.count()) + " ms";
}

bool has_control_byte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Without the cast, bytes above 0x7F would be negative where char is signed, and accented text
    // would count as control bytes.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
}

Destination split_url(const std::string& url) {
  constexpr std::string_view kScheme = "http://";
  std::string_view rest = url;
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (rest.size() < kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), rest.begin(),
                  [&](char a, char b) { return a == lower(b); })) {
    throw RequestError("Invalid URL: \"" + shown(url) + "\"");
  }
  rest.remove_prefix(kScheme.size());
  const auto slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  Destination destination;
  destination.path =
      slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  const auto colon = authority.rfind(':');
  // The last colon starts a port only when digits alone follow it. The colons inside "[::1]"
  // therefore stay in the host.
  if (colon != std::string_view::npos && colon + 1 < authority.size() &&
      authority.back() != ']' &&
      authority.find_first_not_of("0123456789", colon + 1) ==
          std::string_view::npos) {
    destination.host = authority.substr(0, colon);
    destination.port_digits = authority.substr(colon + 1);
  } else {
    destination.host = authority;
  }
  // The resolver would stop at a NUL, and the request's head must not carry
  // any control byte.
  if (has_control_byte(destination.host)) {
    throw RequestError(resolution_failure(destination.host));
  }
  if (has_control_byte(destination.path)) {
    throw RequestError("Invalid URL: \"" + shown(url) + "\"");
  }
  return destination;
}

std::string without_brackets(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

// A name lookup cannot be abandoned once started, so it runs on a thread of
// its own that is left to finish alone when the deadline passes first.
std::vector<tcp::endpoint> resolve(const std::string& name, std::uint16_t port,
                                   Clock::time_point deadline) {
  // Shared by the caller and the lookup thread, and freed by whichever lets go last. The mutex
  // guards `done` and `endpoints`.
  struct Outcome {
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    std::vector<tcp::endpoint> endpoints;
  };
  auto outcome = std::make_shared<Outcome>();
  // Everything is captured by value, since this function may have returned before the lookup ends.
  std::thread([outcome, name, port] {
    std::vector<tcp::endpoint> found;
    try {
      net::io_context context;
      tcp::resolver resolver(context);
      error_code ec;
      const auto results = resolver.resolve(name, std::to_string(port),
                                            tcp::resolver::numeric_service, ec);
      if (!ec) {
        for (const auto& entry : results) found.push_back(entry.endpoint());
      }
    } catch (...) {
      // An exception leaving the thread would end the program, so it becomes an empty result, like
      // a failed lookup.
      found.clear();
    }
    std::lock_guard<std::mutex> lock(outcome->mutex);
    outcome->endpoints = std::move(found);
    outcome->done = true;
    outcome->done_changed.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(outcome->mutex);
  // The predicate covers both a spurious wake-up and a lookup that finished before the wait began.
  if (!outcome->done_changed.wait_until(lock, deadline,
                                        [&] { return outcome->done; })) {
    return {};
  }
  return std::move(outcome->endpoints);
}

// Never returns an empty list: it throws instead. A literal address needs no lookup, and so no
// thread.
std::vector<tcp::endpoint> endpoints_of(const Destination& destination,
                                        std::uint16_t port,
                                        Clock::time_point deadline) {
  const std::string name = without_brackets(destination.host);
  error_code ec;
  const auto address = net::ip::make_address(name, ec);
  if (!ec) return {tcp::endpoint(address, port)};
  std::vector<tcp::endpoint> endpoints;
  try {
    // An empty name would make the resolver answer with a local address.
    if (!name.empty()) endpoints = resolve(name, port, deadline);
  } catch (const std::system_error&) {
    // std::thread throws this when no thread can be started; it is reported as a failed lookup.
    endpoints.clear();
  }
  if (endpoints.empty()) {
    throw RequestError(resolution_failure(destination.host));
  }
  return endpoints;
}

class Exchange {
 public:
  Exchange(std::chrono::milliseconds io, std::chrono::milliseconds whole)
      : io_(io), whole_(whole) {}

  void connect(const std::vector<tcp::endpoint>& endpoints,
               Clock::time_point deadline, const std::string& where) {
    error_code ec;
    // Only what the lookup left of the deadline remains: of 3 seconds with 1 spent, connecting
    // gets 2, for all endpoints together.
    stream_.expires_after(deadline - Clock::now());
    stream_.async_connect(
        endpoints, [&ec](error_code e, const tcp::endpoint&) { ec = e; });
    run();
    if (ec == beast::error::timeout) {
      throw RequestError("Connection to " + where + " timed out.");
    }
    if (ec) throw RequestError("Connect to " + where + " failed.");
    end_ = Clock::now() + whole_;
  }

  void send(const Destination& destination) {
    http::request<http::empty_body> request{http::verb::get, destination.path,
                                            11};
    request.set(http::field::host, destination.host_header());
    request.set(http::field::connection, "close");
    http::serializer<true, http::empty_body> serializer{request};
    // One call may write only part of the request, so the loop goes on until the serializer is
    // done, renewing the limit each time.
    while (!serializer.is_done()) {
      error_code ec;
      if (!expire_after_next_operation()) throw RequestError(kWriteError);
      http::async_write_some(stream_, serializer,
                             [&ec](error_code e, std::size_t) { ec = e; });
      run();
      if (ec) throw RequestError(kWriteError);
    }
  }

  std::string receive_body() {
    ResponseReader reader;
    for (;;) {
      error_code ec;
      const std::size_t received = read_some(ec);
      if (ec == net::error::eof) return reader.finish_at_end_of_stream();
      // A peer that closes without reading the whole request makes its
      // kernel reset the connection once the answer is sent.
      if (ec == net::error::connection_reset) return reader.finish_at_reset();
      if (ec == beast::error::timeout) throw RequestError(read_timed_out());
      if (ec) throw RequestError(kReadError);
      if (reader.feed(std::string_view(buffer_.data(), received))) {
        return reader.body();
      }
    }
  }

 private:
  std::size_t read_some(error_code& ec) {
    std::size_t received = 0;
    if (!expire_after_next_operation()) {
      ec = beast::error::timeout;
      return 0;
    }
    stream_.async_read_some(net::buffer(buffer_),
                            [&](error_code e, std::size_t n) {
                              ec = e;
                              received = n;
                            });
    run();
    return received;
  }

  // False once the whole exchange has used its time.
  bool expire_after_next_operation() {
    const auto left = end_ - Clock::now();
    whole_bound_latest_ = left <= io_;
    if (left <= Clock::duration::zero()) return false;
    stream_.expires_after(std::min<Clock::duration>(io_, left));
    return true;
  }

  // The read error's usual text, then in French which bound the gateway
  // missed, so that the user knows it did not answer in time.
  std::string read_timed_out() const {
    return std::string(kReadError) +
           (whole_bound_latest_
                ? " (réponse inachevée après " + duration_text(whole_) + ")"
                : " (pas de réponse en " + duration_text(io_) + ")");
  }

  void run() {
    // A context that has run out of work is stopped, and run() would return at once without this.
    context_.restart();
    context_.run();
  }

  std::chrono::milliseconds io_;
  std::chrono::milliseconds whole_;
  Clock::time_point end_;
  // Whether the bound of the latest operation was the whole exchange's.
  bool whole_bound_latest_ = false;
  net::io_context context_;
  // Declared after `context_`, which it refers to, so that it is built later and destroyed first.
  beast::tcp_stream stream_{context_};
  std::array<char, 16 * 1024> buffer_;
};

}  // namespace

std::string http_get(const std::string& url, RequestTimeouts timeouts) {
  const Destination destination = split_url(url);
  // Cut to whole seconds, with one second at least: 2500 ms gives 2 seconds, 400 ms gives 1.
  const auto connect_bound = std::max(
      std::chrono::seconds(1),
      std::chrono::duration_cast<std::chrono::seconds>(timeouts.connect));
  const Clock::time_point deadline = Clock::now() + connect_bound;
  const std::uint16_t port = destination.port();
  if (port == 0) {
    throw RequestError("Connect to " + destination.where() + " failed.");
  }
  const auto endpoints = endpoints_of(destination, port, deadline);
  Exchange exchange(timeouts.io, timeouts.whole);
  exchange.connect(endpoints, deadline, destination.where());
  exchange.send(destination);
  return exchange.receive_body();
}

}  // namespace ventrelle
