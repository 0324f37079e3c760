// The built gateway simulator as a child process, asked over loopback by a
// plain socket client.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/station_time.h"
#include "support/process.h"

namespace ventrelle::test_support {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::AllOf;
using ::testing::Eq;
using ::testing::Field;
using ::testing::Ge;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// The Simulator constructor takes a first output line with this prefix as the sign that the port
// is open.
constexpr std::string_view kListening = "listening on ";

// A value of -1 means there is no process or descriptor. Nothing closes the descriptors
// automatically; whoever receives the struct has to do so and also wait for the process.
struct Child {
  pid_t pid = -1;
  int out = -1;  // standard output
  int err = -1;  // standard error
};

// With `quiet`, standard error goes nowhere and `err` stays closed.
Child spawn_simulator(const std::vector<std::string>& arguments,
                      bool quiet = false) {
  int out[2], err[2];
  // Close-on-exec keeps these ends out of other programs started meanwhile. A write end inherited
  // by another child would hold the pipe open and delay the end of input. The copies that dup2
  // makes on 1 and 2 do not carry the flag.
  if (::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> words = {GATEWAY_SIM_EXE};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers refer to the strings inside `words`, so that vector must not change from here on.
  // execv needs the null pointer at the end.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  // The child only redirects its output and executes, as the argument list was prepared before the
  // fork. If execv fails, _exit ends the copy with 127 without running the test program's exit
  // handlers or flushing its buffers.
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(quiet ? ::open("/dev/null", O_WRONLY) : err[1], 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The child writes its errors to /dev/null in this mode, so it cannot block on a pipe that
  // nobody empties.
  if (quiet) {
    ::close(err[0]);
    err[0] = -1;
  }
  return {pid, out[0], err[0]};
}

struct Received {
  std::string bytes;
  bool closed = false;  // the peer closed before the deadline
};

// Reads until end of input or `deadline`.
Received receive(int fd, std::chrono::steady_clock::time_point deadline) {
  Received received;
  char buffer[4096];
  for (;;) {
    // Worked out anew on each pass, so a peer that sends a few bytes at a time cannot stretch the
    // total wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    // The first test also keeps a negative number from poll, which would take it as waiting
    // without limit. Less than one millisecond left is cut to 0 and ends the loop.
    if (left.count() <= 0 ||
        ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      break;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // Zero is an orderly close and a negative result is an error such as a reset; both count as
    // closed.
    if (n <= 0) {
      received.closed = true;
      break;
    }
    received.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return received;
}

// Drops the closed flag, so a caller that needs to know about a timeout has to compare the clock
// with the deadline itself.
std::string read_all(int fd, std::chrono::steady_clock::time_point deadline) {
  return receive(fd, deadline).bytes;
}

// Blocks until the process ends, so the caller must have made sure that it will. A process ended
// by a signal gives -1, which no normal exit status can equal.
int wait_for_exit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A simulator listening on a free loopback port, stopped when destroyed.
class Simulator {
 public:
  // Port 0 asks the system for a free port, which lets several simulators run side by side. The
  // constructor returns only once the simulator has announced its port, so a test can connect at
  // once.
  explicit Simulator(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"--port", "0"});
    child_ = spawn_simulator(arguments, true);
    std::string line;
    char c = 0;
    pollfd ready{child_.out, POLLIN, 0};
    // Reads byte by byte up to the newline. The 5000 ms limit applies to each wait, and the loop
    // also ends if the child exits and closes its output.
    while (::poll(&ready, 1, 5000) > 0 && ::read(child_.out, &c, 1) == 1 &&
           c != '\n') {
      line += c;
    }
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (line.rfind(kListening, 0) != 0) {
      // A destructor does not run for an object whose constructor throws, so the child has to be
      // stopped here.
      stop();
      throw std::runtime_error("simulator did not start: " + line);
    }
    // Takes the digits after the last colon, so a line ending in ":40123" gives 40123.
    port_ =
        static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
  }
  ~Simulator() { stop(); }
  // Two copies would signal and wait for the same process and close the same descriptor twice.
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  std::uint16_t port() const { return port_; }

  // SIGTERM, then the exit status.
  int stop() {
    // Makes a second call harmless, as when a test stops the simulator and the destructor follows.
    // Without it, kill would receive -1, which addresses every process the user may signal.
    if (child_.pid < 0) return -1;
    ::kill(child_.pid, SIGTERM);
    const int status = wait_for_exit(child_.pid);
    ::close(child_.out);
    child_.pid = -1;
    return status;
  }

 private:
  Child child_;
  std::uint16_t port_ = 0;
};

// What the peer sends until it closes or `wait` has passed.
Received ask_within(std::uint16_t port, const std::string& request,
                    std::chrono::milliseconds wait) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot connect");
  }
  ::signal(SIGPIPE, SIG_IGN);
  // With SIGPIPE ignored, a peer that has already closed makes send fail, which the next line
  // reports, instead of ending the whole test program.
  const ssize_t sent = ::send(fd, request.data(), request.size(), 0);
  EXPECT_EQ(sent, static_cast<ssize_t>(request.size()));
  // The wait starts after the request has been sent, so connecting does not use any of it.
  Received answer = receive(fd, std::chrono::steady_clock::now() + wait);
  ::close(fd);
  return answer;
}

std::string get_request(const std::string& path) {
  return "GET " + path +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// Everything the peer sends until it closes.
std::string get(std::uint16_t port,
                const std::string& path = "/v1/current_conditions") {
  // The closed flag is dropped: an answer still open after five seconds comes back as whatever had
  // arrived by then.
  return ask_within(port, get_request(path), 5s).bytes;
}

struct Response {
  std::string head;  // through the empty line
  std::string body;
};

Response split(const std::string& answer) {
  const auto end = answer.find("\r\n\r\n");
  // Without an empty line everything counts as head and the body is empty. The fault tests rely on
  // this for answers that are cut short or are not HTTP.
  if (end == std::string::npos) return {answer, ""};
  return {answer.substr(0, end + 4), answer.substr(end + 4)};
}

// Joins the chunk data and counts the chunks, leaving out the final one of size zero.
// "5\r\nhello\r\n0\r\n\r\n" gives "hello" and a count of 1. Broken framing throws.
std::string unchunk(const std::string& body, int& chunks) {
  std::string bytes;
  chunks = 0;
  std::size_t at = 0;
  for (;;) {
    const auto line_end = body.find("\r\n", at);
    if (line_end == std::string::npos) throw std::runtime_error("no size line");
    // Sizes are hexadecimal, and the number ends at the first character that is not a hex digit.
    const std::size_t size = std::stoul(body.substr(at, line_end - at), 0, 16);
    at = line_end + 2;
    if (size == 0) break;
    bytes += body.substr(at, size);
    ++chunks;
    at += size;
    if (body.compare(at, 2, "\r\n") != 0) throw std::runtime_error("no CRLF");
    at += 2;
  }
  // After the zero-size line only the closing empty line may remain, so trailers or surplus bytes
  // fail the test.
  EXPECT_EQ(body.substr(at), "\r\n");
  return bytes;
}

// The ordered JSON type keeps members as they appear in the document, so comparing two of these
// lists checks the order as well as the names.
std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

// The result refers into `conditions`, which must outlive it; a temporary must not be passed.
const Json& record_of_type(const Json& conditions, int type) {
  for (const auto& record : conditions) {
    if (record["data_structure_type"] == type) return record;
  }
  throw std::runtime_error("no record of type " + std::to_string(type));
}

TEST(GatewaySim, DefaultAnswerHasTheShapeOfARealGateway) {
  Simulator simulator;
  // Taken on both sides of the request, so the answer's timestamp has to lie between them, even
  // when a second ticks over meanwhile.
  const std::time_t before = std::time(nullptr);
  const Response response = split(get(simulator.port()));
  const std::time_t after = std::time(nullptr);

  EXPECT_THAT(response.head, StartsWith("HTTP/1.1 200 OK\r\n"));
  // Like the real gateway: the body ends where the connection closes.
  EXPECT_THAT(response.head, Not(HasSubstr("Content-Length")));
  EXPECT_THAT(response.head, Not(HasSubstr("Transfer-Encoding")));

  const Json document = Json::parse(response.body);
  EXPECT_EQ(member_names(document),
            (std::vector<std::string>{"data", "error"}));
  EXPECT_TRUE(document["error"].is_null());
  const Json& data = document["data"];
  EXPECT_EQ(member_names(data),
            (std::vector<std::string>{"did", "ts", "conditions"}));
  EXPECT_GE(data["ts"].get<std::int64_t>(), before);
  EXPECT_LE(data["ts"].get<std::int64_t>(), after);

  const Json captured = Json::parse(
      read_file(std::string(GATEWAY_FIXTURES) + "/two-iss-baro-indoor.json"));
  // The captured records are looked up by type because their number and order may differ from the
  // simulator's, which is fixed here as types 1, 4 and 3.
  const Json& real = captured["data"]["conditions"];
  const Json& conditions = data["conditions"];
  ASSERT_EQ(conditions.size(), 3u);
  EXPECT_EQ(member_names(conditions[0]), member_names(record_of_type(real, 1)));
  EXPECT_EQ(member_names(conditions[1]), member_names(record_of_type(real, 4)));
  EXPECT_EQ(member_names(conditions[2]), member_names(record_of_type(real, 3)));

  const Json& outdoor = conditions[0];
  for (const auto& [name, value] : outdoor.items()) {
    EXPECT_TRUE(value.is_number() || value.is_null()) << name;
  }
  EXPECT_EQ(outdoor["rain_size"], 2);
  EXPECT_GT(outdoor["hum"].get<double>(), 0);
  EXPECT_LE(outdoor["hum"].get<double>(), 100);
  EXPECT_LE(outdoor["dew_point"].get<double>(), outdoor["temp"].get<double>());
  // The two-minute window lies within the ten-minute one, so its highest gust cannot be greater.
  // The rain totals below nest in the same way.
  EXPECT_LE(outdoor["wind_speed_hi_last_2_min"].get<double>(),
            outdoor["wind_speed_hi_last_10_min"].get<double>());
  EXPECT_LE(outdoor["rainfall_daily"].get<int>(),
            outdoor["rainfall_monthly"].get<int>());
  EXPECT_LE(outdoor["rainfall_monthly"].get<int>(),
            outdoor["rainfall_year"].get<int>());
  // In inches of mercury; the range from 28.5 to 31.5 is about 965 to 1067 hPa.
  EXPECT_NEAR(conditions[2]["bar_sea_level"].get<double>(), 30, 1.5);
}

TEST(GatewaySim, OtherPathsGet404) {
  Simulator simulator;
  EXPECT_THAT(get(simulator.port(), "/v1/real_time"),
              StartsWith("HTTP/1.1 404 Not Found\r\n"));
}

TEST(GatewaySim, StatusOptionAnswersWithThatStatus) {
  Simulator simulator({"--status", "500"});
  const Response response = split(get(simulator.port()));
  EXPECT_THAT(response.head,
              StartsWith("HTTP/1.1 500 Internal Server Error\r\n"));
  EXPECT_EQ(Json::parse(response.body)["error"]["code"], 500);
}

TEST(GatewaySim, ChunkedOptionFramesTheDocumentInChunks) {
  // The fixed clock makes the generated readings independent of when the test runs.
  Simulator simulator({"--chunked", "--clock", "2026-12-19T12:00"});
  const Response response = split(get(simulator.port()));
  EXPECT_THAT(response.head, HasSubstr("\r\nTransfer-Encoding: chunked\r\n"));
  int chunks = 0;
  const Json document = Json::parse(unchunk(response.body, chunks));
  // A single chunk would parse just as well, so this makes sure the document really was divided.
  EXPECT_GT(chunks, 1);
  EXPECT_EQ(document["data"]["conditions"].size(), 3u);
}

TEST(GatewaySim, DocumentOptionServesTheFileAsIs) {
  const std::string file =
      std::string(GATEWAY_FIXTURES) + "/iss-nulls-rain-size-1.json";
  Simulator simulator({"--document", file});
  EXPECT_EQ(split(get(simulator.port())).body, read_file(file));
}

// Served one after another, three answers delayed by 400 ms would need at least 1200 ms. The limit
// of 1000 ms lies below that and leaves room above the 400 ms of parallel service.
TEST(GatewaySim, ServesConnectionsConcurrently) {
  Simulator simulator({"--delay", "400"});
  // Started after the simulator is ready, so its launch does not count towards the limit.
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::future<std::string>> answers;
  for (int i = 0; i < 3; ++i) {
    // The launch policy forces separate threads. A deferred call would run only at get(), one
    // request after another, and the test would fail for the wrong reason.
    answers.push_back(std::async(
        std::launch::async, [&simulator] { return get(simulator.port()); }));
  }
  for (auto& answer : answers) {
    EXPECT_THAT(answer.get(), StartsWith("HTTP/1.1 200 OK\r\n"));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(1000));
}

TEST(GatewaySim, StopsWithStatusZeroOnSigterm) {
  Simulator simulator;
  // A process killed by the signal itself would give -1, so 0 shows that the simulator handled
  // SIGTERM and exited normally.
  EXPECT_EQ(simulator.stop(), 0);
}

TEST(GatewaySim, StartFailuresSayWhatWentWrong) {
  // Stays alive for the whole test, so that its port is still taken when the last row tries to
  // listen on it.
  Simulator busy;
  const std::string port = std::to_string(busy.port());
  struct Case {
    std::vector<std::string> arguments;
    int exit_status;
    std::string message;
  };
  // Status 2 stands for unusable options or files and 1 for a failure to listen. 29 February 2026
  // is well formed but does not exist, so the date has to be checked against the calendar.
  const Case cases[] = {
      {{"--bogus"}, 2, "gateway-sim: unknown option --bogus\n"},
      {{"--port", "65536"}, 2, "--port wants a whole number from 0 to 65535"},
      {{"--trickle", "16"}, 2, "--trickle wants BYTES:MS"},
      {{"--clock", "2026-02-29T00:00"},
       2,
       "--clock wants a date and time such as 2026-12-19T00:00"},
      {{"--clock", "2026-12-19 00:00"}, 2, "not \"2026-12-19 00:00\""},
      {{"--clock", "2026-12-19T00:00+1"}, 2, "not \"2026-12-19T00:00+1\""},
      {{"--clock", "1797634800", "--step", "-600"},
       2,
       "--step wants a whole number from 0 to 2678400"},
      {{"--step", "600"}, 2, "gateway-sim: --step needs --clock\n"},
      {{"--document", "/nonexistent/now.json"},
       2,
       "gateway-sim: cannot read /nonexistent/now.json: No such file or "
       "directory\n"},
      {{"--port", port},
       1,
       "gateway-sim: cannot listen on 127.0.0.1:" + port + ": port " + port +
           " is already in use\n"},
  };
  for (const Case& c : cases) {
    const Child child = spawn_simulator(c.arguments);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // One deadline covers both pipes. Each read normally ends when the child exits and its end of
    // the pipe closes.
    const std::string out = read_all(child.out, deadline);
    const std::string err = read_all(child.err, deadline);
    ::close(child.out);
    ::close(child.err);
    // Past the deadline the child may still be running, for instance when it wrongly accepted its
    // options. Killing it keeps the wait below from hanging, and the resulting -1 fails the
    // comparison.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child.pid, SIGKILL);
    }
    EXPECT_EQ(wait_for_exit(child.pid), c.exit_status) << c.message;
    EXPECT_EQ(out, "") << c.message;
    EXPECT_THAT(err, HasSubstr(c.message));
  }
}

// The exchange over one connection: the answer split at its head's end.
struct Exchange {
  std::string head;
  std::string body;
  bool closed = false;
  std::chrono::milliseconds took{0};
};

// GoogleTest finds this overload by its argument type and uses it in failure messages.
void PrintTo(const Exchange& exchange, std::ostream* out) {
  *out << ::testing::PrintToString(exchange.head + exchange.body)
       << (exchange.closed ? ", closed" : ", left open") << " after "
       << exchange.took.count() << " ms";
}

Exchange exchange(std::uint16_t port, std::chrono::milliseconds wait) {
  // The clock covers connecting, sending and receiving, so `took` can exceed the given wait a
  // little.
  const auto start = std::chrono::steady_clock::now();
  const Received received =
      ask_within(port, get_request("/v1/current_conditions"), wait);
  const Response response = split(received.bytes);
  return {response.head, response.body, received.closed,
          std::chrono::duration_cast<std::chrono::milliseconds>(
              std::chrono::steady_clock::now() - start)};
}

MATCHER(IsAConditionsDocument, "is a whole conditions document") {
  // With exceptions turned off, text that is not JSON gives a discarded value, so the matcher
  // reports a mismatch instead of throwing. The later tests run only once that and the "data"
  // member are settled.
  const Json document = Json::parse(arg, nullptr, false);
  return !document.is_discarded() && document.contains("data") &&
         document["data"]["conditions"].size() == 3;
}

// Each piece of a trickled body waits its pause before it is sent, so the
// exchange lasts at least one pause per piece of the body received.
MATCHER_P2(TookAPausePerPiece, bytes, pause,
           "took at least one pause per piece of its body") {
  // Division rounded up: a body of 600 bytes in pieces of 256 makes (600 + 255) / 256 = 3 pieces,
  // which must take at least 150 ms at 50 ms each.
  const auto pieces = static_cast<int>((arg.body.size() + bytes - 1) / bytes);
  // Fewer than two pieces would say little about trickling, so a body that small does not match.
  return pieces >= 2 && arg.took >= pieces * pause;
}

MATCHER(HasTheLengthOfItsBody, "has a Content-Length equal to its body's") {
  // The leading line break ties the name to the start of a header line. The number is read up to
  // the line break that follows it.
  const std::string name = "\r\nContent-Length: ";
  const auto at = arg.head.find(name);
  return at != std::string::npos &&
         std::stoul(arg.head.substr(at + name.size())) == arg.body.size();
}

TEST(GatewaySim, FaultOptionsShapeTheAnswer) {
  struct Case {
    std::vector<std::string> arguments;
    std::chrono::milliseconds wait;
    Matcher<const Exchange&> expected;
  };
  // The silent case expects the full wait to pass, with 450 ms allowing for times cut to whole
  // milliseconds. In the cut-after case the status line takes 17 bytes with its line break,
  // leaving three of the 20 for "Con".
  const Case cases[] = {
      {{"--silent"},
       500ms,
       AllOf(Field(&Exchange::head, IsEmpty()), Field(&Exchange::closed, false),
             Field(&Exchange::took, Ge(450ms)))},
      {{"--garbage"},
       5s,
       AllOf(Field(&Exchange::head,
                   Eq(std::string(
                       "NOT-HTTP/9 what is this?\r\n\x01\x02\x03\r\n"))),
             Field(&Exchange::closed, true))},
      {{"--cut-after", "20"},
       5s,
       AllOf(Field(&Exchange::head, Eq("HTTP/1.1 200 OK\r\nCon")),
             Field(&Exchange::closed, true))},
      {{"--trickle", "256:50"},
       5s,
       AllOf(Field(&Exchange::head, StartsWith("HTTP/1.1 200 OK\r\n")),
             Field(&Exchange::body, IsAConditionsDocument()),
             Field(&Exchange::closed, true), TookAPausePerPiece(256u, 50ms))},
      {{"--content-length"},
       5s,
       AllOf(HasTheLengthOfItsBody(),
             Field(&Exchange::body, IsAConditionsDocument()))},
  };
  for (const Case& c : cases) {
    // The same readings at any hour the suite runs.
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--clock", "2026-12-19T12:00"});
    Simulator simulator(arguments);
    EXPECT_THAT(exchange(simulator.port(), c.wait), c.expected)
        << c.arguments[0];
  }
}

// Throws if the body is not JSON, so a failed request shows up as a test error and not as a wrong
// timestamp.
std::int64_t ts_of(const std::string& answer) {
  return Json::parse(split(answer).body)["data"]["ts"].get<std::int64_t>();
}

TEST(GatewaySim, ClockGivesEachAnswerTheNextMoment) {
  struct Case {
    std::string start;
    std::string step;
    std::int64_t first;  // the ts of the first answer
  };
  // A time without an offset is read as station time, so midnight on 19 December is 23:00 UTC the
  // day before. "05:30+06:30" is that same moment. 02:30 on 25 October occurs twice, and
  // 1792888200 is the earlier one, at 00:30 UTC.
  const Case cases[] = {
      // Station time: winter, summer, and the first pass of the autumn
      // change's double hour.
      {"2026-12-19T00:00", "600", 1797634800},
      {"2026-07-01T12:00:00", "60", 1782900000},
      {"2026-10-25T02:30", "600", 1792888200},
      {"2026-12-18T23:00Z", "1", 1797634800},
      {"2026-12-19T05:30+06:30", "86400", 1797634800},
      {"1797634800", "0", 1797634800},
  };
  for (const Case& c : cases) {
    Simulator simulator({"--clock", c.start, "--step", c.step});
    const std::int64_t step = std::stoll(c.step);
    EXPECT_EQ(ts_of(get(simulator.port())), c.first) << c.start;
    // Only a generated document moves the clock on.
    EXPECT_THAT(get(simulator.port(), "/v1/real_time"),
                StartsWith("HTTP/1.1 404"));
    // One step after the first answer although a request for another path came between them. With
    // step 0 all three answers carry the same moment.
    EXPECT_EQ(ts_of(get(simulator.port())), c.first + step) << c.start;
    EXPECT_EQ(ts_of(get(simulator.port())), c.first + 2 * step) << c.start;
  }
}

// The outdoor and barometer readings at one moment, in metric units.
struct Reading {
  std::string local_time;  // French legal time, "dd/mm/yyyy hh:mm:ss"
  double temp, dew_point, humidity, pressure;
  double wind_10, gust_10, gust_2, wind_last;
  int solar, rain_15, rain_daily, rain_monthly;
  double uv;
};

double celsius(const Json& fahrenheit) {
  // 14 degrees gives (14 - 32) * 5 / 9 = -10.
  return (fahrenheit.get<double>() - 32) * 5 / 9;
}

Reading reading_of(const std::string& answer) {
  const Json data = Json::parse(split(answer).body)["data"];
  // Refers into `data`, which lives until the function returns.
  const Json& outdoor = record_of_type(data["conditions"], 1);
  Reading r;
  // The fixed layout matters to the caller, which takes the date from the first ten characters and
  // the hour from the two at position 11.
  r.local_time =
      ventrelle::TS_TO_DATEHEURE(data["ts"].get<std::int64_t>(), {'/', ':'});
  r.temp = celsius(outdoor["temp"]);
  r.dew_point = celsius(outdoor["dew_point"]);
  r.humidity = outdoor["hum"].get<double>();
  // Converted from inches of mercury to hPa, the unit of the pressure limits in the test below.
  r.pressure =
      record_of_type(data["conditions"], 3)["bar_sea_level"].get<double>() *
      33.8639;
  // Wind values are stored as the document gives them, without conversion; the test compares them
  // only with one another.
  r.wind_10 = outdoor["wind_speed_avg_last_10_min"].get<double>();
  r.gust_10 = outdoor["wind_speed_hi_last_10_min"].get<double>();
  r.gust_2 = outdoor["wind_speed_hi_last_2_min"].get<double>();
  r.wind_last = outdoor["wind_speed_last"].get<double>();
  r.solar = outdoor["solar_rad"].get<int>();
  r.uv = outdoor["uv_index"].get<double>();
  r.rain_15 = outdoor["rainfall_last_15_min"].get<int>();
  r.rain_daily = outdoor["rainfall_daily"].get<int>();
  r.rain_monthly = outdoor["rainfall_monthly"].get<int>();
  return r;
}

// Three days at ten-minute steps, as a chart of them would show: the
// station's summer time, a wet spell with showers across a midnight.
TEST(GatewaySim, ThreeDaysOnTheClockLookLikeRealWeather) {
  // 2026-03-31T00:00Z, 02:00 station time.
  Simulator simulator({"--clock", "1774915200", "--step", "600"});
  std::vector<Reading> readings;
  // A day has 144 steps of ten minutes, and each request moves the simulator's clock by one.
  for (int i = 0; i < 3 * 144; ++i) {
    readings.push_back(reading_of(get(simulator.port())));
  }
  // The last reading is 431 steps, or 71 hours 50 minutes, after the first. Checking both ends
  // shows that the clock moved exactly once per request; the later checks assume that spacing.
  ASSERT_EQ(readings.front().local_time, "31/03/2026 02:00:00");
  ASSERT_EQ(readings.back().local_time, "03/04/2026 01:50:00");

  struct DayRange {
    int readings = 0;
    // Starting values outside any expected temperature, so the first reading of a day replaces
    // both.
    double low = 100, high = -100;
  };
  std::map<std::string, DayRange> days;
  double covariance = 0, mean_temp = 0, mean_humidity = 0;
  for (const Reading& r : readings) {
    // The means need a pass of their own because the covariance below uses them from its first
    // term.
    mean_temp += r.temp / static_cast<double>(readings.size());
    mean_humidity += r.humidity / static_cast<double>(readings.size());
  }
  int resets = 0, rainy_readings = 0;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const Reading& r = readings[i];
    // Adds the local time to any failure message raised in this pass of the loop.
    SCOPED_TRACE(r.local_time);
    EXPECT_LE(r.dew_point, r.temp);
    EXPECT_GT(r.humidity, 10);
    EXPECT_LE(r.humidity, 100);
    EXPECT_LE(r.wind_10, r.gust_10);
    EXPECT_LE(r.wind_last, r.gust_2);
    EXPECT_LE(r.gust_2, r.gust_10);
    const int hour = std::stoi(r.local_time.substr(11, 2));
    // Sunrise after 07:00 and sunset before 21:00 in summer time at the
    // turn of March and April.
    if (hour < 7 || hour >= 21) {
      // Hours near sunrise and sunset are left unchecked, since light may or may not be present
      // then.
      EXPECT_EQ(r.solar, 0);
    } else if (hour >= 11 && hour < 16) {
      EXPECT_GT(r.solar, 0);
    }
    // Ultraviolet comes with the sunlight, and more of it with more light.
    if (r.solar == 0) {
      EXPECT_EQ(r.uv, 0);
    } else if (r.solar < 100) {
      // Between 100 and 300 W/m² nothing is demanded, as the index may fall on either side of 1
      // there.
      EXPECT_LT(r.uv, 1) << r.solar << " W/m²";
    } else if (r.solar > 300) {
      EXPECT_GE(r.uv, 1) << r.solar << " W/m²";
    }
    EXPECT_LE(r.rain_daily, r.rain_monthly);
    rainy_readings += r.rain_15 > 0;
    // Not divided by the number of readings, because only the sign is tested at the end.
    covariance += (r.temp - mean_temp) * (r.humidity - mean_humidity);

    DayRange& day = days[r.local_time.substr(0, 10)];
    ++day.readings;
    day.low = std::min(day.low, r.temp);
    day.high = std::max(day.high, r.temp);

    // The checks below compare with the previous reading, which the first one lacks. Its own
    // values have already been counted above.
    if (i == 0) continue;
    const Reading& before = readings[i - 1];
    EXPECT_LT(std::abs(r.pressure - before.pressure), 0.5);
    EXPECT_LT(std::abs(r.temp - before.temp), 3);
    if (r.local_time.substr(0, 10) != before.local_time.substr(0, 10)) {
      // The station's rain day starts at its midnight: the reading at 00:00
      // holds no rain yet.
      EXPECT_EQ(r.rain_daily, 0);
      // Counts only midnights that follow a rainy day, since a total that was already 0 does not
      // show a reset.
      resets += before.rain_daily > 0;
    } else {
      // Ten minutes add at most what the last quarter hour brought.
      EXPECT_GE(r.rain_daily, before.rain_daily);
      EXPECT_LE(r.rain_daily, before.rain_daily + r.rain_15);
    }
  }
  EXPECT_LT(covariance, 0) << "humidity should fall as the air warms";
  // Cool nights, warmer afternoons, on each whole day.
  for (const auto& [date, day] : days) {
    // The run starts at 02:00 and ends at 01:50, so the first date has 132 readings and the last
    // 12. Only the two dates between them are complete and sure to include both night and
    // afternoon.
    if (day.readings == 144) {
      EXPECT_GT(day.high - day.low, 3) << date;
    }
  }
  // Without a reset after rain, the midnight check above would pass on dry days alone and prove
  // nothing.
  EXPECT_GE(resets, 1);
  EXPECT_GT(rainy_readings, 3);
  // A third of the 432 readings is 144, so rain must appear in more than 3 and fewer than 144 of
  // them: present, but not constant.
  EXPECT_LT(rainy_readings, static_cast<int>(readings.size()) / 3);
  const auto [low, high] = std::minmax_element(
      readings.begin(), readings.end(), [](const Reading& a, const Reading& b) {
        return a.pressure < b.pressure;
      });
  // Limits the slow drift over three days, which the check between neighbouring readings would let
  // through in small steps.
  EXPECT_LT(high->pressure - low->pressure, 25);
}

}  // namespace
}  // namespace ventrelle::test_support
