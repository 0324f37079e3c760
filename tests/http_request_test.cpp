/*
 * Runs http_get against a scripted local gateway and compares one string per case: the body after
 * "body: ", or the message of the RequestError raised. outcome_of builds that string and
 * timed_outcome_of adds how long it took, so the parameterised suites are tables of rows over a
 * short shared body. Ports are known only once a gateway or a listener has been set up, so the
 * tables hold the mark {port}, which with_port fills in both the address asked for and the text
 * expected. Tests that need something the machine may lack, such as port 80, IPv6 or /proc, skip
 * themselves.
 */
#include "station/http_request.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "failure/failure.h"
#include "support/fake_gateway.h"

namespace ventrelle {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using test_support::FakeGateway;
using test_support::Script;

// The first bound is for connecting and the second for each wait for data. A row may give a third,
// which bounds the whole answer.
constexpr RequestTimeouts kQuick{1000ms, 300ms};
const char kPath[] = "/v1/current_conditions";
const char kReadError[] = "Error reading data from socket";

std::string url_of(const FakeGateway& gateway) {
  return "http://" + gateway.address() + kPath;
}

std::string with_port(std::string text, std::uint16_t port) {
  const std::string mark = "{port}";
  for (auto at = text.find(mark); at != std::string::npos;
       at = text.find(mark)) {
    text.replace(at, mark.size(), std::to_string(port));
  }
  return text;
}

// The message of the RequestError raised, or the body when none was.
std::string outcome_of(const std::string& url,
                       RequestTimeouts timeouts = kQuick) {
  try {
    // The prefix keeps a body that happens to read like an error message apart from a real
    // failure. Exceptions other than RequestError are not caught here and fail the test.
    return "body: " + http_get(url, timeouts);
  } catch (const RequestError& failure) {
    return failure.message();
  }
}

struct Timed {
  std::string outcome;
  milliseconds elapsed;
};

// The steady clock cannot be moved by a change of the system time. The request is finished before
// the second reading is taken, and the cast drops fractions, so 299.9 ms counts as 299.
Timed timed_outcome_of(const std::string& url, RequestTimeouts timeouts) {
  const auto start = std::chrono::steady_clock::now();
  std::string outcome = outcome_of(url, timeouts);
  return {std::move(outcome), std::chrono::duration_cast<milliseconds>(
                                  std::chrono::steady_clock::now() - start)};
}

// The gateway is local, so it is destroyed on return, after its port number has been copied out.
// What the caller gets is a port that was just in use and has been given up.
std::uint16_t closed_port() {
  FakeGateway gateway(test_support::raw(""));
  return gateway.port();
}

const std::string kDocument =
    R"({"data":{"did":"001D0A","ts":1700000000,"conditions":[]},"error":null})";

// The mark {port} may stand in the expected bytes too, since the Host line repeats the port.
struct RequestRow {
  const char* name;
  const char* authority;  // {port} stands for the gateway's port
  const char* path;
  const char* expected;
};

void PrintTo(const RequestRow& row, std::ostream* out) { *out << row.name; }

class HttpRequestBytes : public ::testing::TestWithParam<RequestRow> {};

// Comparing the whole list of requests demands exactly one request made of exactly these bytes: an
// extra header, a different order of headers or a second connection would fail the row.
TEST_P(HttpRequestBytes, SendsOnlyHostAndConnectionClose) {
  const RequestRow& row = GetParam();
  FakeGateway gateway(test_support::close_delimited(kDocument));
  const std::string url =
      "http://" + with_port(row.authority, gateway.port()) + row.path;
  EXPECT_EQ(outcome_of(url), "body: " + kDocument);
  EXPECT_EQ(gateway.requests(),
            std::vector<std::string>{with_port(row.expected, gateway.port())});
}

INSTANTIATE_TEST_SUITE_P(
    HttpRequest, HttpRequestBytes,
    ::testing::Values(RequestRow{"WithPort", "127.0.0.1:{port}",
                                 "/v1/current_conditions",
                                 "GET /v1/current_conditions HTTP/1.1\r\n"
                                 "Host: 127.0.0.1:{port}\r\n"
                                 "Connection: close\r\n\r\n"},
                      RequestRow{"PortDigitsAsWritten", "127.0.0.1:00{port}",
                                 "/v1/current_conditions",
                                 "GET /v1/current_conditions HTTP/1.1\r\n"
                                 "Host: 127.0.0.1:00{port}\r\n"
                                 "Connection: close\r\n\r\n"},
                      RequestRow{"HostNameAndQuery", "localhost:{port}",
                                 "/a/b?c=d",
                                 "GET /a/b?c=d HTTP/1.1\r\n"
                                 "Host: localhost:{port}\r\n"
                                 "Connection: close\r\n\r\n"},
                      RequestRow{"NoPath", "127.0.0.1:{port}", "",
                                 "GET / HTTP/1.1\r\n"
                                 "Host: 127.0.0.1:{port}\r\n"
                                 "Connection: close\r\n\r\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// With no port in the URL the Host line has none either, so ":80" must not be added. Binding port
// 80 often needs privileges, hence the skip with the reason left in the string passed along.
TEST(HttpRequest, UrlWithoutPortGoesToPort80WithBareHost) {
  std::string why;
  const auto gateway = test_support::gateway_on_port_80(
      test_support::close_delimited("{}"), why);
  if (!gateway) GTEST_SKIP() << "port 80 cannot be bound here: " << why;
  EXPECT_EQ(outcome_of(std::string("http://127.0.0.1") + kPath), "body: {}");
  EXPECT_EQ(gateway->requests(),
            std::vector<std::string>{"GET /v1/current_conditions HTTP/1.1\r\n"
                                     "Host: 127.0.0.1\r\n"
                                     "Connection: close\r\n\r\n"});
}

// The URL and the Host line keep the brackets, while the address the gateway listens on is plain
// "::1". Failing to build the gateway is taken as a machine without IPv6 and not as a failure of
// the request.
TEST(HttpRequest, BracketedIpv6HostConnectsWithoutBrackets) {
  std::unique_ptr<FakeGateway> gateway;
  try {
    gateway = std::make_unique<FakeGateway>(test_support::close_delimited("{}"),
                                            "::1");
  } catch (const std::exception& failure) {
    GTEST_SKIP() << "no IPv6 loopback here: " << failure.what();
  }
  EXPECT_EQ(outcome_of(url_of(*gateway)), "body: {}");
  EXPECT_EQ(gateway->requests(), std::vector<std::string>{with_port(
                                     "GET /v1/current_conditions HTTP/1.1\r\n"
                                     "Host: [::1]:{port}\r\n"
                                     "Connection: close\r\n\r\n",
                                     gateway->port())});
}

// Turns a row into the suffix of its test name. GoogleTest accepts only letters, digits and
// underscores there, and the names must be unique within a suite.
auto row_name = [](const auto& test) { return std::string(test.param.name); };

// The texts are std::string and not C strings because one row holds a NUL. That row passes its
// length, 9 + 1 + 1 + 6 = 17 bytes, as the text would otherwise end at the NUL.
struct ConnectRow {
  const char* name;
  std::string authority;  // {port} stands for a port nobody listens on
  std::string expected;
};

void PrintTo(const ConnectRow& row, std::ostream* out) { *out << row.name; }

class HttpRequestConnect : public ::testing::TestWithParam<ConnectRow> {};

// One port number fills both the address and the message, so they agree. The path is appended
// after the authority, which is why the row with a line end in its path shows
// "/v1/current_conditions" behind its own text.
TEST_P(HttpRequestConnect, Fails) {
  const ConnectRow& row = GetParam();
  const std::uint16_t port = closed_port();
  EXPECT_EQ(outcome_of("http://" + with_port(row.authority, port) + kPath),
            with_port(row.expected, port));
}

// Host names here hold a character no host name may contain, so the resolver
// refuses them itself and no query leaves the machine.
INSTANTIATE_TEST_SUITE_P(
    HttpRequest, HttpRequestConnect,
    ::testing::Values(
        ConnectRow{"Refused", "127.0.0.1:{port}",
                   "Connect to 127.0.0.1:{port} failed."},
        ConnectRow{"PortTooLarge", "127.0.0.1:65536",
                   "Connect to 127.0.0.1:65536 failed."},
        ConnectRow{"PortWithLeadingZeros", "127.0.0.1:0099999",
                   "Connect to 127.0.0.1:99999 failed."},
        ConnectRow{"PortZero", "127.0.0.1:0", "Connect to 127.0.0.1:0 failed."},
        ConnectRow{"UnknownName", "gateway!.invalid:{port}",
                   "Host name resolution for \"gateway!.invalid\" failed."},
        ConnectRow{"UnknownNameNoPort", "gateway!.invalid",
                   "Host name resolution for \"gateway!.invalid\" failed."},
        ConnectRow{"EmptyHost", "", "Host name resolution for \"\" failed."},
        ConnectRow{"EmptyHostWithPort", ":{port}",
                   "Host name resolution for \"\" failed."},
        ConnectRow{"TwoPortsTakesTheLast", "127.0.0.1:8080:{port}",
                   "Host name resolution for \"127.0.0.1:8080\" failed."},
        // Not the address before the NUL, nor a raw control byte sent.
        ConnectRow{"NulInHostName", std::string("127.0.0.1\0:{port}", 17),
                   "Host name resolution for \"127.0.0.1<U+0000>\" failed."},
        ConnectRow{"EscapeInHostName", "gate\x1B[2Jway:{port}",
                   "Host name resolution for \"gate<U+001B>[2Jway\" failed."},
        // As a configuration saved with a byte-order mark, or with a tab or
        // spaces around the address, makes it: used as written, shown so.
        ConnectRow{"ByteOrderMarkBeforeHost",
                   "\xEF\xBB\xBF"
                   "127.0.0.1:{port}",
                   "Host name resolution for \"<U+FEFF>127.0.0.1\" failed."},
        ConnectRow{"TabAfterHost", "127.0.0.1\t:{port}",
                   "Host name resolution for \"127.0.0.1<U+0009>\" failed."},
        ConnectRow{"SpacesAroundHost", " 127.0.0.1 :{port}",
                   "Host name resolution for \"<U+0020>127.0.0.1<U+0020>\" "
                   "failed."},
        ConnectRow{"LineEndInPath", "127.0.0.1:{port}/a\r\nX-Extra: 1",
                   "Invalid URL: \"http://127.0.0.1:{port}/a\\x0D\\x0AX-Extra: "
                   "1/v1/current_conditions\""}),
    row_name);

// The elapsed time may equal at_least but must stay under below.
struct TimedRow {
  const char* name;
  Script script;
  RequestTimeouts timeouts;
  std::string expected;
  milliseconds at_least;
  milliseconds below;
};

void PrintTo(const TimedRow& row, std::ostream* out) { *out << row.name; }

class HttpRequestTimed : public ::testing::TestWithParam<TimedRow> {};

// The clock runs only around the request, so starting and stopping the gateway do not count
// against the row's limits.
TEST_P(HttpRequestTimed, EndsInTime) {
  const TimedRow& row = GetParam();
  FakeGateway gateway(row.script);
  const Timed result = timed_outcome_of(url_of(gateway), row.timeouts);
  EXPECT_EQ(result.outcome, row.expected);
  EXPECT_GE(result.elapsed, row.at_least);
  EXPECT_LT(result.elapsed, row.below);
}

// No bytes are scripted, so nothing but the client's own bound on waiting can end the request.
Script silent() {
  Script script;
  script.then_stall = true;
  return script;
}

// The head gives neither a length nor chunked coding, so the body lasts until the connection
// closes. Six pieces with pauses of 100 ms give "abababababab" after about 600 ms.
Script trickle(milliseconds pause, int pieces) {
  Script script = test_support::raw("HTTP/1.1 200 OK\r\n\r\n");
  for (int i = 0; i < pieces; ++i) script.chunks.push_back({pause, "ab"});
  return script;
}

// The answer stalls after its first part for far longer than the test lasts.
Script stalled(const std::string& first, const std::string& rest) {
  Script script = test_support::raw(first);
  // The rows using this allow 10 s for a wait yet must end within 1 s, so their outcome can come
  // only from the first part.
  script.chunks.push_back({5s, rest});
  return script;
}

// The bound on waiting starts again with each arrival: six pauses of 100 ms pass under a bound of
// 300 ms although they add up to 600 ms. Forty such pauses would take 4 s and are cut by the whole
// bound of 1 s. A single pause of 600 ms fails at 300 ms, and the limit of 590 ms shows that the
// late piece was not waited for.
INSTANTIATE_TEST_SUITE_P(
    HttpRequest, HttpRequestTimed,
    ::testing::Values(
        TimedRow{"SilentPeerShortBound",
                 silent(),
                 {1000ms, 300ms},
                 kReadError + std::string(" (pas de réponse en 300 ms)"),
                 280ms,
                 900ms},
        TimedRow{"SilentPeerOneSecond",
                 silent(),
                 {1000ms, 1000ms},
                 kReadError + std::string(" (pas de réponse en 1 s)"),
                 980ms,
                 1600ms},
        TimedRow{"TrickleUnderBound",
                 trickle(100ms, 6),
                 {1000ms, 300ms},
                 "body: abababababab",
                 550ms,
                 1500ms},
        TimedRow{"EndlessTrickleStopsAtTheWholeBound",
                 trickle(100ms, 40),
                 {1000ms, 300ms, 1000ms},
                 kReadError + std::string(" (réponse inachevée après 1 s)"),
                 950ms,
                 1500ms},
        TimedRow{"PauseOverBound",
                 trickle(600ms, 1),
                 {1000ms, 300ms},
                 kReadError + std::string(" (pas de réponse en 300 ms)"),
                 280ms,
                 590ms},
        TimedRow{"OtherStatusBodyNotAwaited",
                 stalled("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\n",
                         "gone"),
                 {1000ms, 10s},
                 "Unexpected response status code: 404",
                 0ms,
                 1000ms},
        TimedRow{"ForeignPeerFailsOnFirstBytes",
                 stalled("HELLO", " there\r\n"),
                 {1000ms, 10s},
                 "Invalid protocol version in response: \"HELLO\"",
                 0ms,
                 1000ms},
        TimedRow{"BadCodeFailsOnFirstLine",
                 stalled("HTTP/1.1 abc OK\r\n", "\r\n"),
                 {1000ms, 10s},
                 "Invalid response status code: abc",
                 0ms,
                 1000ms}),
    row_name);

// The parameter is the bound on connecting.
class HttpRequestConnectTimeout
    : public ::testing::TestWithParam<milliseconds> {};

// Both parameters must end after about one second: 1999 ms is cut down to 1 s, and 300 ms is
// raised to 1 s. A bound taken in milliseconds would break the upper limit with the first and the
// lower limit with the second.
TEST_P(HttpRequestConnectTimeout, AppliedInWholeSecondsAtLeastOne) {
  test_support::UnansweredListener target;
  if (!target.filled()) {
    GTEST_SKIP() << "loopback connections here are answered beyond the "
                    "backlog, so none can be left unanswered";
  }
  const Timed result = timed_outcome_of(
      "http://127.0.0.1:" + std::to_string(target.port()) + kPath,
      {GetParam(), 300ms});
  EXPECT_EQ(result.outcome, "Connection to 127.0.0.1:" +
                                std::to_string(target.port()) + " timed out.");
  EXPECT_GE(result.elapsed, 980ms);
  EXPECT_LT(result.elapsed, 1400ms);
}

INSTANTIATE_TEST_SUITE_P(HttpRequest, HttpRequestConnectTimeout,
                         ::testing::Values(1999ms, 300ms));

// Listing the folder opens a descriptor that is itself listed. It is counted in each call alike,
// so it cancels out when two counts are compared.
std::size_t open_descriptors() {
  const std::filesystem::path listing = "/proc/self/fd";
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(listing),
                    std::filesystem::directory_iterator()));
}

// The answers cover a success, another status, a broken chunk, a foreign peer and a silent one,
// and the last request is refused. Each gateway ends with its turn of the loop, so its own sockets
// are gone before the second count.
TEST(HttpRequest, LeavesNoSocketOpenOnAnyPath) {
  if (!std::filesystem::exists("/proc/self/fd")) {
    GTEST_SKIP() << "open descriptors cannot be listed here";
  }
  const std::size_t before = open_descriptors();
  for (const Script& script :
       {test_support::close_delimited("{}"),
        test_support::raw(
            "HTTP/1.1 404 Not Found\r\nContent-Length: 99\r\n\r\n"),
        test_support::raw(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
            "zz\r\n"),
        test_support::raw("HELLO"), silent()}) {
    FakeGateway gateway(script);
    outcome_of(url_of(gateway));
  }
  outcome_of("http://127.0.0.1:" + std::to_string(closed_port()) + kPath);
  EXPECT_EQ(open_descriptors(), before);
}

TEST(HttpRequest, ServesConcurrentRequests) {
  FakeGateway gateway(test_support::chunked(kDocument, 5));
  // Sized before the threads start, so each thread writes to its own string and no reference is
  // moved by a growing vector. The strings are read only after every join.
  std::vector<std::string> outcomes(4);
  std::vector<std::thread> clients;
  for (auto& outcome : outcomes) {
    clients.emplace_back([&] { outcome = outcome_of(url_of(gateway)); });
  }
  for (auto& client : clients) client.join();
  for (const auto& outcome : outcomes) EXPECT_EQ(outcome, "body: " + kDocument);
  EXPECT_EQ(gateway.requests().size(), 4u);
}

}  // namespace
}  // namespace ventrelle
