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
#include "format/quoted_text.h"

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
// something else fails at once. True once the whole line has passed, with
// its status code as received in `code`.
bool check_status_line(std::string_view received, bool at_end,
                       std::string& code) {
  const auto eol = received.find('\n');
  if (eol == std::string_view::npos && received.size() < 5 && !at_end) {
    return false;
  }
  std::string_view line = received.substr(0, eol);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto word_end = line.find_first_of(" \t");
  if (line.substr(0, 5) != "HTTP/") {
    throw RequestError("Invalid protocol version in response: \"" +
                       shown(line.substr(0, word_end)) + "\"");
  }
  if (eol == std::string_view::npos) return false;
  const std::string_view version = line.substr(0, word_end);
  std::string_view rest = line.substr(version.size());
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  const std::string_view digits = rest.substr(0, rest.find_first_of(" \t"));
  if (!all_digits(digits)) {
    throw RequestError("Invalid response status code: " + shown(digits));
  }
  // A number the parser would refuse is still a status other than 200.
  if (digits.size() != 3) {
    throw RequestError("Unexpected response status code: " + shown(digits));
  }
  code = digits;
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

// Ends every chunk-size line, chunk and trailer line of a chunked body with
// CR LF, as the parser requires, where the peer sent a bare LF like the head
// may have. Every other byte passes as it is and at once, so that the parser
// still judges each one as it arrives.
class ChunkLineEnds {
 public:
  void mend(std::string_view in, std::string& out) {
    while (!in.empty()) {
      if (part_ == Part::kAsSent) {
        out.append(in);
        return;
      }
      if (part_ == Part::kData) {
        const auto taken = static_cast<std::size_t>(
            std::min<std::uint64_t>(data_left_, in.size()));
        out.append(in.substr(0, taken));
        in.remove_prefix(taken);
        data_left_ -= taken;
        if (data_left_ == 0) part_ = Part::kDataEnd;
        continue;
      }
      const char c = in.front();
      in.remove_prefix(1);
      if (c == '\n') {
        if (!after_cr_) out += '\r';
        out += '\n';
        end_line();
      } else {
        out += c;
        if (part_ == Part::kSizeLine) take_size_char(c);
        line_empty_ = line_empty_ && c == '\r';
      }
      after_cr_ = c == '\r';
    }
  }

 private:
  enum class Part { kSizeLine, kData, kDataEnd, kTrailer, kAsSent };

  void take_size_char(char c) {
    if (!in_size_) return;
    const int value = c >= '0' && c <= '9' ? c - '0'
                      : (c | 0x20) >= 'a' && (c | 0x20) <= 'f'
                          ? (c | 0x20) - 'a' + 10
                          : -1;
    if (value < 0) {
      in_size_ = false;
    } else if (size_ >> 60 != 0) {
      // Too large for the parser too, which then fails on it.
      part_ = Part::kAsSent;
    } else {
      size_ = size_ * 16 + static_cast<unsigned>(value);
    }
  }

  void end_line() {
    switch (part_) {
      case Part::kSizeLine:
        data_left_ = size_;
        part_ = size_ == 0 ? Part::kTrailer : Part::kData;
        size_ = 0;
        in_size_ = true;
        break;
      case Part::kDataEnd:
        part_ = Part::kSizeLine;
        break;
      case Part::kTrailer:
        if (line_empty_) part_ = Part::kAsSent;
        break;
      default:
        break;
    }
    line_empty_ = true;
  }

  Part part_ = Part::kSizeLine;
  std::uint64_t size_ = 0;
  bool in_size_ = true;
  std::uint64_t data_left_ = 0;
  bool after_cr_ = false;
  bool line_empty_ = true;
};

}  // namespace

struct ResponseReader::State {
  http::response_parser<http::string_body> parser;
  // Received bytes the parser has not taken yet: the head until it is
  // complete, then any incomplete chunk-size line or trailer.
  std::string pending;
  ChunkLineEnds chunk_line_ends;
  std::string status_code;  // as received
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
    if (parser.get().result_int() != 200) {
      throw RequestError("Unexpected response status code: " +
                         shown(status_code));
    }
    if (parser.chunked()) {
      const std::string body_start = std::move(pending);
      pending.clear();
      chunk_line_ends.mend(body_start, pending);
    }
  }

  void take_bytes(std::string_view bytes) {
    if (parser.chunked()) {
      chunk_line_ends.mend(bytes, pending);
    } else {
      pending.append(bytes);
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
  if (s.head_done) {
    s.take_bytes(bytes);
  } else {
    s.pending.append(bytes);
    if (!s.line_checked) {
      s.line_checked = check_status_line(s.pending, false, s.status_code);
    }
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
      check_status_line(s.pending, true, s.status_code);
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

std::string ResponseReader::finish_at_reset() {
  const State& s = *state_;
  if (!s.head_done || s.parser.chunked() || s.parser.content_length()) {
    throw RequestError(kReadError);
  }
  return finish_at_end_of_stream();
}

std::string ResponseReader::body() {
  if (!state_->head_done || !state_->parser.is_done()) {
    throw std::logic_error("ResponseReader::body before the body's end");
  }
  return std::move(state_->parser.get().body());
}

}  // namespace ventrelle
