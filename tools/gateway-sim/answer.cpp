/*
 * Builds the answer to one request as a list of segments, each holding bytes and the pause before
 * them. answer_request picks the case, head and error_body or the document give the content, and
 * delivery lays it out framed and paced as the options ask. cut comes last and counts bytes as
 * they go out, head and chunk marks included. What passes from one request to the next is the
 * moment kept in ReadingsClock.
 */
#include "answer.h"

// Boost 1.74's boost/beast/http/status.hpp uses std::ostream (through
// boost/io/ostream_put.hpp) without including <ostream>, so it comes first.
#include <boost/beast/http/status.hpp>
#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>
#include <ostream>
#include <utility>

#include "weather.h"

namespace gateway_sim {

namespace {

constexpr std::string_view kConditionsPath = "/v1/current_conditions";
// For a body sent in one write: 600 bytes go as chunks of 256, 256 and 88. A trickled body gets
// one chunk per piece instead.
constexpr std::size_t kChunkSize = 256;

std::string reason_phrase(int status) {
  const auto reason = boost::beast::http::obsolete_reason(
      static_cast<boost::beast::http::status>(status));
  return reason == "<unknown-status>" ? "Unknown" : std::string(reason);
}

// The error document a gateway sends with a failure status.
std::string error_body(int status, const std::string& message) {
  // Status 503 gives {"data":null,"error":{"code":503,"message":"Service Unavailable"}}.
  nlohmann::ordered_json body;
  body["data"] = nullptr;
  body["error"] = {{"code", status}, {"message", message}};
  return body.dump();
}

std::string head(int status, Framing framing, std::size_t length,
                 const std::string& extra_headers = "") {
  // length counts only under kContentLength; under kClose the end of the connection marks the end
  // of the body. Each extra header must bring its own line break.
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " +
                     reason_phrase(status) +
                     "\r\nContent-Type: application/json\r\n" + extra_headers;
  if (framing == Framing::kContentLength) {
    text += "Content-Length: " + std::to_string(length) + "\r\n";
  } else if (framing == Framing::kChunked) {
    text += "Transfer-Encoding: chunked\r\n";
  }
  return text + "Connection: close\r\n\r\n";
}

std::string chunk(std::string_view bytes) {
  // Two hex digits for each byte of a size_t always suffice. No terminating zero is written, hence
  // the string made from two pointers. An empty piece would come out as the last chunk and end the
  // body early.
  char size[2 * sizeof(std::size_t)];
  const auto written =
      std::to_chars(size, size + sizeof size, bytes.size(), 16).ptr;
  return std::string(size, written) + "\r\n" + std::string(bytes) + "\r\n";
}

std::string framed(std::string_view body, Framing framing) {
  if (framing != Framing::kChunked) return std::string(body);
  std::string text;
  for (std::size_t at = 0; at < body.size(); at += kChunkSize) {
    text += chunk(body.substr(at, kChunkSize));
  }
  return text;
}

constexpr std::string_view kLastChunk = "0\r\n\r\n";

// Head and body in one write, or the body in timed pieces after the head.
std::vector<Segment> delivery(const Options& options, std::string first,
                              std::string_view body, Framing framing) {
  std::vector<Segment> segments;
  if (!options.trickle) {
    first += framed(body, framing);
    if (framing == Framing::kChunked) first += kLastChunk;
    segments.push_back({options.delay, std::move(first)});
    return segments;
  }
  segments.push_back({options.delay, std::move(first)});
  const Trickle& trickle = *options.trickle;
  for (std::size_t at = 0; at < body.size(); at += trickle.bytes) {
    const std::string_view piece = body.substr(at, trickle.bytes);
    segments.push_back({trickle.pause, framing == Framing::kChunked
                                           ? chunk(piece)
                                           : std::string(piece)});
  }
  if (framing == Framing::kChunked) {
    segments.push_back({trickle.pause, std::string(kLastChunk)});
  }
  return segments;
}

void cut(std::vector<Segment>& segments, std::size_t limit) {
  std::size_t left = limit;
  // With a limit of 100, segments of 80 and 50 bytes become 80 and 20, and later ones go together
  // with their pauses. A limit of 0 drops them all.
  auto kept = segments.begin();
  for (; kept != segments.end() && left > 0; ++kept) {
    if (kept->bytes.size() > left) kept->bytes.resize(left);
    left -= kept->bytes.size();
  }
  segments.erase(kept, segments.end());
}

std::string_view path_of(std::string_view target) {
  return target.substr(0, target.find('?'));
}

}  // namespace

ReadingsClock::ReadingsClock(const Options& options)
    : next_(options.clock_start), step_(options.clock_step) {}

std::int64_t ReadingsClock::next() {
  if (!next_) {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  // Hands out the moment, then moves on: from 1000 with a step of 60 come 1000, 1060, 1120.
  const std::int64_t now = *next_;
  *next_ += step_;
  return now;
}

Answer answer_request(const Options& options,
                      const std::optional<std::string>& document,
                      std::string_view method, std::string_view target,
                      ReadingsClock& clock) {
  Answer answer;
  // The path and method are checked before any fault option, so silence, garbage and cuts touch
  // only a GET of the conditions; a query string is ignored.
  if (path_of(target) != kConditionsPath) {
    const std::string body = error_body(404, "HTTP Page Not Found");
    answer.segments.push_back(
        {{}, head(404, Framing::kContentLength, body.size()) + body});
    return answer;
  }
  if (method != "GET") {
    const std::string body = error_body(405, "Method Not Allowed");
    answer.segments.push_back(
        {{},
         head(405, Framing::kContentLength, body.size(), "Allow: GET\r\n") +
             body});
    return answer;
  }
  if (options.silent) {
    answer.silent = true;
    return answer;
  }

  if (options.garbage) {
    answer.segments =
        delivery(options, "", "NOT-HTTP/9 what is this?\r\n\x01\x02\x03\r\n",
                 Framing::kClose);
  } else {
    const int status = options.status.value_or(200);
    std::string body;
    // A status other than 200 outranks a given document, and the clock moves on only when a
    // document is generated.
    if (status != 200) {
      body = error_body(status, reason_phrase(status));
    } else if (document) {
      body = *document;
    } else {
      body = conditions_document(clock.next()).dump();
    }
    answer.segments =
        delivery(options, head(status, options.framing, body.size()), body,
                 options.framing);
  }
  if (options.cut_after) cut(answer.segments, *options.cut_after);
  return answer;
}

}  // namespace gateway_sim
