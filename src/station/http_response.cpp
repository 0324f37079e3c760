#include "station/http_response.h"

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "failure/failure.h"

namespace ventrelle {

namespace {

namespace http = boost::beast::http;
namespace net = boost::asio;
using boost::system::error_code;

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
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
    parser.header_limit(static_cast<std::uint32_t>(2 * kResponseHeadLimit));
    parser.body_limit(kResponseBodyLimit);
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
    if (!parser.is_done() && pending.size() > kResponseHeadLimit) {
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
      if (s.pending.size() > kResponseHeadLimit) throw RequestError(kReadError);
      s.scan_from = s.pending.size() < 2 ? 0 : s.pending.size() - 2;
      return false;
    }
    if (*head_end > kResponseHeadLimit) throw RequestError(kReadError);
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

}  // namespace ventrelle
