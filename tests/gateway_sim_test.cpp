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

#include <chrono>
#include <cstdint>
#include <ctime>
#include <future>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/process.h"

namespace ventrelle::test_support {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr std::string_view kListening = "listening on ";

struct Child {
  pid_t pid = -1;
  int out = -1;  // standard output
  int err = -1;  // standard error
};

// With `quiet`, standard error goes nowhere and `err` stays closed.
Child spawn_simulator(const std::vector<std::string>& arguments,
                      bool quiet = false) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> words = {GATEWAY_SIM_EXE};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(quiet ? ::open("/dev/null", O_WRONLY) : err[1], 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (quiet) {
    ::close(err[0]);
    err[0] = -1;
  }
  return {pid, out[0], err[0]};
}

// Reads until end of input or `deadline`.
std::string read_all(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 ||
        ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      break;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

int wait_for_exit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A simulator listening on a free loopback port, stopped when destroyed.
class Simulator {
 public:
  explicit Simulator(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"--port", "0"});
    child_ = spawn_simulator(arguments, true);
    std::string line;
    char c = 0;
    pollfd ready{child_.out, POLLIN, 0};
    while (::poll(&ready, 1, 5000) > 0 && ::read(child_.out, &c, 1) == 1 &&
           c != '\n') {
      line += c;
    }
    if (line.rfind(kListening, 0) != 0) {
      stop();
      throw std::runtime_error("simulator did not start: " + line);
    }
    port_ =
        static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
  }
  ~Simulator() { stop(); }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  std::uint16_t port() const { return port_; }

  // SIGTERM, then the exit status.
  int stop() {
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

// Everything the peer sends until it closes.
std::string ask(std::uint16_t port, const std::string& request) {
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
  const ssize_t sent = ::send(fd, request.data(), request.size(), 0);
  EXPECT_EQ(sent, static_cast<ssize_t>(request.size()));
  const std::string answer =
      read_all(fd, std::chrono::steady_clock::now() + std::chrono::seconds(5));
  ::close(fd);
  return answer;
}

std::string get(std::uint16_t port,
                const std::string& path = "/v1/current_conditions") {
  return ask(port, "GET " + path +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: "
                       "close\r\n\r\n");
}

struct Response {
  std::string head;  // through the empty line
  std::string body;
};

Response split(const std::string& answer) {
  const auto end = answer.find("\r\n\r\n");
  if (end == std::string::npos) return {answer, ""};
  return {answer.substr(0, end + 4), answer.substr(end + 4)};
}

std::string unchunk(const std::string& body, int& chunks) {
  std::string bytes;
  chunks = 0;
  std::size_t at = 0;
  for (;;) {
    const auto line_end = body.find("\r\n", at);
    if (line_end == std::string::npos) throw std::runtime_error("no size line");
    const std::size_t size = std::stoul(body.substr(at, line_end - at), 0, 16);
    at = line_end + 2;
    if (size == 0) break;
    bytes += body.substr(at, size);
    ++chunks;
    at += size;
    if (body.compare(at, 2, "\r\n") != 0) throw std::runtime_error("no CRLF");
    at += 2;
  }
  EXPECT_EQ(body.substr(at), "\r\n");
  return bytes;
}

std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

const Json& record_of_type(const Json& conditions, int type) {
  for (const auto& record : conditions) {
    if (record["data_structure_type"] == type) return record;
  }
  throw std::runtime_error("no record of type " + std::to_string(type));
}

TEST(GatewaySim, DefaultAnswerHasTheShapeOfARealGateway) {
  Simulator simulator;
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
  EXPECT_LE(outdoor["wind_speed_hi_last_2_min"].get<double>(),
            outdoor["wind_speed_hi_last_10_min"].get<double>());
  EXPECT_LE(outdoor["rainfall_daily"].get<int>(),
            outdoor["rainfall_monthly"].get<int>());
  EXPECT_LE(outdoor["rainfall_monthly"].get<int>(),
            outdoor["rainfall_year"].get<int>());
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
  Simulator simulator({"--chunked"});
  const Response response = split(get(simulator.port()));
  EXPECT_THAT(response.head, HasSubstr("\r\nTransfer-Encoding: chunked\r\n"));
  int chunks = 0;
  const Json document = Json::parse(unchunk(response.body, chunks));
  EXPECT_GT(chunks, 1);
  EXPECT_EQ(document["data"]["conditions"].size(), 3u);
}

TEST(GatewaySim, DocumentOptionServesTheFileAsIs) {
  const std::string file =
      std::string(GATEWAY_FIXTURES) + "/iss-nulls-rain-size-1.json";
  Simulator simulator({"--document", file});
  EXPECT_EQ(split(get(simulator.port())).body, read_file(file));
}

TEST(GatewaySim, ServesConnectionsConcurrently) {
  Simulator simulator({"--delay", "400"});
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::future<std::string>> answers;
  for (int i = 0; i < 3; ++i) {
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
  EXPECT_EQ(simulator.stop(), 0);
}

TEST(GatewaySim, StartFailuresSayWhatWentWrong) {
  Simulator busy;
  const std::string port = std::to_string(busy.port());
  struct Case {
    std::vector<std::string> arguments;
    int exit_status;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"}, 2, "gateway-sim: unknown option --bogus\n"},
      {{"--port", "65536"}, 2, "--port wants a whole number from 0 to 65535"},
      {{"--trickle", "16"}, 2, "--trickle wants BYTES:MS"},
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
    const std::string out = read_all(child.out, deadline);
    const std::string err = read_all(child.err, deadline);
    ::close(child.out);
    ::close(child.err);
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child.pid, SIGKILL);
    }
    EXPECT_EQ(wait_for_exit(child.pid), c.exit_status) << c.message;
    EXPECT_EQ(out, "") << c.message;
    EXPECT_THAT(err, HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace ventrelle::test_support
