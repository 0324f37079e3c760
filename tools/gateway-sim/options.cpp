/*
 * Reads the command line from left to right into an Options value that starts out with its
 * defaults. The text of a number, duration or moment goes through a helper that returns a checked
 * value or throws UsageError, so parsing stops at the first bad argument. That --step needs
 * --clock, and that --silent rules out --garbage, is checked after the pass, so those options may
 * come in either order. A request for help is only recorded for the caller.
 */
#include "options.h"

#include <boost/asio/ip/address.hpp>
#include <charconv>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include "calendar.h"

namespace gateway_sim {

namespace {

// from_chars skips no spaces and takes no plus sign, and stop must reach the end, so "80x" fails
// just as "abc" does. Number is a limit too: 70000 does not fit a 16-bit port and fails before the
// bounds are compared.
template <typename Number>
Number number_argument(const std::string& option, std::string_view text,
                       Number low, Number high) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < low ||
      value > high) {
    throw UsageError(option + " wants a whole number from " +
                     std::to_string(low) + " to " + std::to_string(high) +
                     ", not \"" + std::string(text) + "\"");
  }
  return value;
}

// One day, 86,400,000 ms.
constexpr long long kMaxMilliseconds = 24LL * 3600 * 1000;

std::chrono::milliseconds milliseconds_argument(const std::string& option,
                                                std::string_view text) {
  return std::chrono::milliseconds(
      number_argument<long long>(option, text, 0, kMaxMilliseconds));
}

// Splits at the first colon: "16:200" gives 16 bytes and 200 ms, while "16:2:0" fails on "2:0".
// Each half adds BYTES or MS to the option name, so that the error tells which one was wrong.
Trickle trickle_argument(const std::string& option, std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    throw UsageError(option + " wants BYTES:MS, for example 16:200, not \"" +
                     std::string(text) + "\"");
  }
  Trickle trickle;
  trickle.bytes = number_argument<std::size_t>(
      option + " BYTES", text.substr(0, colon), 1, 1 << 20);
  trickle.pause = milliseconds_argument(option + " MS", text.substr(colon + 1));
  return trickle;
}

// 31 days, 2,678,400 seconds.
constexpr std::int64_t kMaxStep = 31LL * 24 * 3600;

// parse_moment decides which forms are accepted; its empty result becomes the error here.
std::int64_t moment_argument(const std::string& option, std::string_view text) {
  const std::optional<std::int64_t> moment = parse_moment(text);
  if (!moment) {
    throw UsageError(option +
                     " wants a date and time such as 2026-12-19T00:00 "
                     "(station time), 2026-12-18T23:00Z, "
                     "2026-12-19T00:00+01:00 or a count of seconds since "
                     "1970, not \"" +
                     std::string(text) + "\"");
  }
  return *moment;
}

}  // namespace

// A repeated option replaces its earlier value, except that two different framings are refused.
// The lambdas are made anew for each argument and work on its name and inline value.
Options parse_options(const std::vector<std::string>& arguments) {
  Options options;
  bool framing_given = false;
  bool step_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> inline_value;
    // Only a name that starts with two dashes is split, and at its first equals sign:
    // "--document=a=b" names the file "a=b", and "--port=" has an empty value rather than none.
    if (const auto equals = name.find('=');
        name.rfind("--", 0) == 0 && equals != std::string::npos) {
      inline_value = name.substr(equals + 1);
      name.resize(equals);
    }
    // Taking the next argument moves i on, so a branch must call this exactly once. The argument
    // is taken as it stands, even if it starts with dashes.
    const auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 == arguments.size()) throw UsageError(name + " needs a value");
      return arguments[++i];
    };
    // Refuses forms such as "--silent=yes" instead of ignoring the text after the sign.
    const auto flag = [&]() {
      if (inline_value) throw UsageError(name + " takes no value");
      return true;
    };
    // The default framing differs from both choices, so framing_given is needed to tell a conflict
    // from a first choice. Giving the same framing twice passes.
    const auto framing = [&](Framing chosen) {
      if (framing_given && options.framing != chosen) {
        throw UsageError("--chunked and --content-length exclude each other");
      }
      framing_given = flag();
      options.framing = chosen;
    };

    if (name == "-h" || name == "--help") {
      // Parsing goes on after this, so a bad option later in the line still throws.
      options.help = flag();
    } else if (name == "--listen") {
      options.listen = value();
      boost::system::error_code error;
      // Parsed only to refuse host names and typing errors here; the text itself is what is kept.
      boost::asio::ip::make_address(options.listen, error);
      if (error) {
        throw UsageError("--listen wants an IP address, not \"" +
                         options.listen + "\"");
      }
    } else if (name == "--port") {
      // The string from value() lives until the end of the statement, long enough for the view
      // that number_argument reads.
      options.port = number_argument<std::uint16_t>(
          name, value(), 0, std::numeric_limits<std::uint16_t>::max());
    } else if (name == "--document") {
      options.document_file = value();
    } else if (name == "--status") {
      options.status = number_argument<int>(name, value(), 100, 999);
    } else if (name == "--delay") {
      options.delay = milliseconds_argument(name, value());
    } else if (name == "--silent") {
      options.silent = flag();
    } else if (name == "--trickle") {
      options.trickle = trickle_argument(name, value());
    } else if (name == "--chunked") {
      framing(Framing::kChunked);
    } else if (name == "--content-length") {
      framing(Framing::kContentLength);
    } else if (name == "--cut-after") {
      options.cut_after = number_argument<std::size_t>(
          name, value(), 0, std::numeric_limits<std::size_t>::max());
    } else if (name == "--garbage") {
      options.garbage = flag();
    } else if (name == "--clock") {
      options.clock_start = moment_argument(name, value());
    } else if (name == "--step") {
      options.clock_step =
          number_argument<std::int64_t>(name, value(), 0, kMaxStep);
      // A step of 0 is also the default, so only this flag lets "--step 0" without --clock be
      // refused.
      step_given = true;
    } else {
      throw UsageError("unknown option " + name);
    }
  }
  if (options.silent && options.garbage) {
    throw UsageError("--silent and --garbage exclude each other");
  }
  if (step_given && !options.clock_start) {
    throw UsageError("--step needs --clock");
  }
  return options;
}

// The defaults and ranges in this text are typed by hand, so a change to Options or to the limits
// above has to be made here as well.
std::string usage_text() {
  return R"(Usage: gateway-sim [OPTION]...
Answers GET /v1/current_conditions over plain HTTP like a weather-station
gateway, with readings that follow the time of day, or with faults.

  --listen ADDRESS     address to listen on (default 127.0.0.1)
  --port N             port to listen on (default 8080; 0 picks a free one)
  --document FILE      serve the bytes of FILE instead of generated readings
  --status CODE        answer with status CODE (100-999) and a short body
  --delay MS           wait MS milliseconds before answering
  --silent             read the request, never answer, keep the connection
  --trickle BYTES:MS   send the body BYTES bytes at a time, MS ms apart
  --chunked            frame the body with chunked transfer coding
  --content-length     frame the body with a Content-Length header
  --cut-after N        close the connection after N bytes of the response
  --garbage            answer with bytes that are not HTTP
  --clock START        generate the readings of START rather than of now
  --step SECONDS       after each generated answer, move the clock on by
                       SECONDS (default 0: it stands still)
  -h, --help           show this help and exit

Without --chunked or --content-length the body ends where the connection
closes, as a real gateway answers. The answer options shape the answer to
/v1/current_conditions only: any other path gets a plain 404, any other
method a 405.

START is a date and time in the station's time (French legal time), such
as 2026-12-19T00:00 or 2026-12-19T00:00:30; in UTC, 2026-12-18T23:00Z; with
its offset, 2026-12-19T00:00+01:00; or a count of seconds since 1970.

When ready it prints "listening on ADDRESS:PORT" on standard output; it logs
each request line on standard error and stops on SIGINT or SIGTERM.
Exit status: 0 when stopped by a signal, 1 when it cannot listen, 2 for a
bad command line or an unreadable document file.
)";
}

}  // namespace gateway_sim
