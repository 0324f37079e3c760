#include <utility>
// Kept first: Boost 1.74's asio needs it to compile as C++20 with GCC 12.

#include <algorithm>
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "failure/failure.h"
#include "station/http_request.h"

namespace ventrelle {

namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kHeadLimit = 64 * 1024;
constexpr std::uint64_t kBodyLimit = 8 * 1024 * 1024;

const char kReadError[] = "Error reading data from socket";
const char kWriteError[] = "Stream write error";

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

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
  std::string where() const { return host + ':' + port_text(); }
};

Destination split_url(const std::string& url) {
  constexpr std::string_view kScheme = "http://";
  std::string_view rest = url;
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (rest.size() < kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), rest.begin(),
                  [&](char a, char b) { return a == lower(b); })) {
    throw RequestError("Invalid URL: \"" + url + "\"");
  }
  rest.remove_prefix(kScheme.size());
  const auto slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  Destination destination;
  destination.path =
      slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.back() != ']' &&
      all_digits(authority.substr(colon + 1))) {
    destination.host = authority.substr(0, colon);
    destination.port_digits = authority.substr(colon + 1);
  } else {
    destination.host = authority;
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
  struct Outcome {
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    std::vector<tcp::endpoint> endpoints;
  };
  auto outcome = std::make_shared<Outcome>();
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
      found.clear();
    }
    std::lock_guard<std::mutex> lock(outcome->mutex);
    outcome->endpoints = std::move(found);
    outcome->done = true;
    outcome->done_changed.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(outcome->mutex);
  if (!outcome->done_changed.wait_until(lock, deadline,
                                        [&] { return outcome->done; })) {
    return {};
  }
  return std::move(outcome->endpoints);
}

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
    endpoints.clear();
  }
  if (endpoints.empty()) {
    throw RequestError("Host name resolution for \"" + destination.host +
                       "\" failed.");
  }
  return endpoints;
}

// Checks the status line as far as it has arrived, so that a peer speaking
// something else fails at once. True once the whole line has passed.
bool check_status_line(std::string_view received, bool at_end) {
  const auto eol = received.find('\n');
  if (eol == std::string_view::npos && received.size() < 5 && !at_end) {
    return false;
  }
  std::string_view line = received.substr(0, eol);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto word_end = line.find_first_of(" \t");
  if (line.substr(0, 5) != "HTTP/") {
    throw RequestError("Invalid protocol version in response: \"" +
                       std::string(line.substr(0, word_end).substr(0, 64)) +
                       "\"");
  }
  if (eol == std::string_view::npos) return false;
  const std::string_view version = line.substr(0, word_end);
  std::string_view rest = line.substr(version.size());
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  const std::string_view code = rest.substr(0, rest.find_first_of(" \t"));
  if (!all_digits(code)) {
    throw RequestError("Invalid response status code: " + std::string(code));
  }
  // A number the parser would refuse is still a status other than 200.
  if (code.size() != 3) {
    const std::string_view digits =
        code.substr(std::min(code.find_first_not_of('0'), code.size() - 1));
    throw RequestError("Unexpected response status code: " +
                       std::string(digits.substr(0, 18)));
  }
  return true;
}

// The end of the head: an empty line, whichever line ends are used. Lines
// ending before `from` have been looked at already.
std::optional<std::size_t> find_head_end(std::string_view data,
                                         std::size_t from) {
  for (auto i = data.find('\n', from); i != std::string_view::npos;
       i = data.find('\n', i + 1)) {
    std::size_t next = i + 1;
    if (next < data.size() && data[next] == '\r') ++next;
    if (next < data.size() && data[next] == '\n') return next + 1;
  }
  return std::nullopt;
}

bool is_token_char(char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

// The parser wants CR LF line ends, a space after the status code and only
// well-formed header lines; the gateway's small server does not always send
// them. Like common clients, a header line that is no "name: value" is left
// out, a space before the colon is dropped, and chunked coding wins over a
// Content-Length sent with it.
std::string normalized_head(std::string_view head) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < head.size();) {
    const auto end = head.find('\n', start);
    std::string_view line = head.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end == std::string_view::npos ? head.size() : end + 1;
  }
  struct Field {
    std::string_view name;
    std::string_view value;
  };
  std::vector<Field> fields;
  bool chunked = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
      name.remove_suffix(1);
    }
    if (name.empty() || !std::all_of(name.begin(), name.end(), is_token_char)) {
      continue;
    }
    const std::string_view value = line.substr(colon + 1);
    if (equals_ignoring_case(name, "Transfer-Encoding")) {
      std::string lower(value);
      for (char& c : lower) c = static_cast<char>(c | 0x20);
      chunked = chunked || lower.find("chunked") != std::string::npos;
    }
    fields.push_back({name, value});
  }

  std::string normalized(lines.empty() ? std::string_view() : lines[0]);
  const auto first_space = normalized.find(' ');
  if (first_space != std::string::npos &&
      normalized.find(' ', first_space + 1) == std::string::npos) {
    normalized += ' ';
  }
  normalized += "\r\n";
  for (const Field& field : fields) {
    if (chunked && equals_ignoring_case(field.name, "Content-Length")) {
      continue;
    }
    normalized.append(field.name);
    normalized += ':';
    normalized.append(field.value);
    normalized += "\r\n";
  }
  normalized += "\r\n";
  return normalized;
}

class Exchange {
 public:
  Exchange(std::chrono::milliseconds io, std::chrono::milliseconds whole)
      : io_(io), whole_(whole) {}

  void connect(const std::vector<tcp::endpoint>& endpoints,
               Clock::time_point deadline, const std::string& where) {
    error_code ec;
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
    if (left <= Clock::duration::zero()) return false;
    stream_.expires_after(std::min<Clock::duration>(io_, left));
    return true;
  }

  void run() {
    context_.restart();
    context_.run();
  }

  std::chrono::milliseconds io_;
  std::chrono::milliseconds whole_;
  Clock::time_point end_;
  net::io_context context_;
  beast::tcp_stream stream_{context_};
  std::array<char, 16 * 1024> buffer_;
};

}  // namespace

struct ResponseReader::State {
  http::response_parser<http::string_body> parser;
  // Received bytes the parser has not taken yet: the head until it is
  // complete, then any incomplete chunk-size line or trailer.
  std::string pending;
  bool line_checked = false;
  bool head_done = false;
  std::size_t scan_from = 0;

  State() {
    parser.eager(true);
    parser.header_limit(static_cast<std::uint32_t>(2 * kHeadLimit));
    parser.body_limit(kBodyLimit);
  }

  void take_head(std::size_t head_end) {
    const std::string head =
        normalized_head(std::string_view(pending).substr(0, head_end));
    pending.erase(0, head_end);
    error_code ec;
    parser.put(net::buffer(head), ec);
    if (ec || !parser.is_header_done()) throw RequestError(kReadError);
    head_done = true;
    const unsigned status = parser.get().result_int();
    if (status != 200) {
      throw RequestError("Unexpected response status code: " +
                         std::to_string(status));
    }
  }

  void take_body() {
    while (!pending.empty() && !parser.is_done()) {
      error_code ec;
      const std::size_t used = parser.put(net::buffer(pending), ec);
      pending.erase(0, used);
      if (ec == http::error::need_more) break;
      if (ec) throw RequestError(kReadError);
    }
    // The parser sets no bound of its own on chunk-size lines and trailers.
    if (!parser.is_done() && pending.size() > kHeadLimit) {
      throw RequestError(kReadError);
    }
  }
};

ResponseReader::ResponseReader() : state_(std::make_unique<State>()) {}

ResponseReader::~ResponseReader() = default;

bool ResponseReader::feed(std::string_view bytes) {
  State& s = *state_;
  if (s.head_done && s.parser.is_done()) return true;
  s.pending.append(bytes);
  if (!s.head_done) {
    if (!s.line_checked) s.line_checked = check_status_line(s.pending, false);
    const auto head_end = find_head_end(s.pending, s.scan_from);
    if (!head_end) {
      if (s.pending.size() > kHeadLimit) throw RequestError(kReadError);
      s.scan_from = s.pending.size() < 2 ? 0 : s.pending.size() - 2;
      return false;
    }
    if (*head_end > kHeadLimit) throw RequestError(kReadError);
    s.take_head(*head_end);
  }
  s.take_body();
  return s.parser.is_done();
}

std::string ResponseReader::finish_at_end_of_stream() {
  State& s = *state_;
  if (!s.head_done) {
    if (!s.line_checked && !s.pending.empty()) {
      check_status_line(s.pending, true);
    }
    throw RequestError(kReadError);
  }
  if (!s.parser.is_done()) {
    // A body cut short by the peer still counts as received.
    error_code ec;
    s.parser.put_eof(ec);
  }
  return std::move(s.parser.get().body());
}

std::string ResponseReader::body() {
  if (!state_->head_done || !state_->parser.is_done()) {
    throw std::logic_error("ResponseReader::body before the body's end");
  }
  return std::move(state_->parser.get().body());
}

std::string http_get(const std::string& url, RequestTimeouts timeouts) {
  const Destination destination = split_url(url);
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
